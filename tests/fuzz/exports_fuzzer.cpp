// The input is a sequence of calls: a letter for the export, then its arguments. Most bytes choose a sound
// argument, and the highest ones a stale, forged or unreadable one. More calls are made from inside the
// add-word dialog, as a host's message loop may.

#include <algorithm>
#include <ctime>

#include "speller/add_word_dialog.h"
#include "tests/fuzz/harness.h"
#include "tests/support/lexicon.h"
#include "tests/support/system.h"
#include "tzelko2/speller.h"

namespace fuzz {
namespace {

using namespace std::string_literals;

constexpr std::uint8_t kFirstUnusual = 0xF0;
constexpr int kMostCalls = 40;
constexpr const char* kListNames[] = {"one.dic", "two.dic"};

struct Host {
  Input input;
  int calls_left = kMostCalls;
  bool spoiled = false;  // Whether the call in hand has a bad pointer.
  // All that were ever given out.
  std::vector<SpellerId> sessions;
  std::vector<LexiconHandle> lexicons;
} host;

bool Unusual() { return host.input.Byte() >= kFirstUnusual; }

template <class T>
T Usually(T usual) {
  return Unusual() ? static_cast<T>(host.input.Number()) : usual;
}

std::uint32_t Small(std::uint32_t limit) { return Usually(host.input.Byte() % limit); }

std::uint32_t Among(const std::vector<std::uint32_t>& known, const std::vector<std::uint32_t>& wrong_kind) {
  const std::uint8_t byte = host.input.Byte();
  const std::vector<std::uint32_t>& from = byte < kFirstUnusual ? known : wrong_kind;
  return from.empty() || byte == UINT8_MAX ? host.input.Number() : from[byte % from.size()];
}

SpellerId Session() { return Among(host.sessions, host.lexicons); }
LexiconHandle Lexicon() { return Among(host.lexicons, host.sessions); }

template <class T>
T* Pointer(T* sound) {
  static const test::FencedMemory memory;
  if (!Unusual()) return sound;
  host.spoiled = true;
  // A record may also begin in good memory and end in bad.
  T* const across = reinterpret_cast<T*>(memory.Fence(sizeof(T) > alignof(T) ? alignof(T) : 0));
  return host.input.OneOf<T*>({nullptr, memory.Fence<T>(), memory.ReadOnly<T>(), across});
}

// The kernel does the library's writing to the host, out of AddressSanitizer's sight.
template <class T>
class Output {
 public:
  explicit Output(std::size_t count) : count_(count), bytes_((count + 1) * sizeof(T), kUntouched) {}
  ~Output() {
    Require(bytes_.find_first_not_of(kUntouched, count_ * sizeof(T)) == bytes_.npos, "no buffer overflows");
  }

  T* data() { return reinterpret_cast<T*>(bytes_.data()); }

 private:
  static constexpr char kUntouched = '\xA5';

  std::size_t count_;
  std::string bytes_;
};

void Expect(SpellerError answer, std::initializer_list<SpellerError> documented = {}) {
  Require(answer == SPELLER_OK || answer == SPELLER_ERR_INVALID_ID || answer == SPELLER_ERR_BAD_ARGUMENT ||
              std::ranges::count(documented, answer) > 0,
          "the answer is a documented one");
}

void Version() {
  const std::uint8_t size = host.input.Byte();
  Output<char16_t> text(size);
  SpellerVersionRecord record{.vendor_text = Pointer(text.data()), .vendor_text_size = size};
  Expect(SpellerVersion(Pointer(&record)));
}

void Init() {
  const SpellerInitRecord init{Usually(SPELLER_API_VERSION)};
  SpellerId id = 0;
  SpellerId* const id_pointer = Pointer(&id);
  Expect(SpellerInit(id_pointer, Pointer(&init)), {SPELLER_ERR_UNSUPPORTED});
  if (id != 0) host.sessions.push_back(id);
}

void Options() {
  const SpellerId id = Session();
  const std::uint32_t selector = Small(4);
  std::uint32_t value = host.input.Number();
  Expect(SpellerSetOptions(id, selector, value), {SPELLER_ERR_UNSUPPORTED});
  Expect(SpellerGetOptions(id, selector, Pointer(&value)), {SPELLER_ERR_UNSUPPORTED});
}

// Networks that answer nearly every word, with results that are empty, huge or malformed.
std::filesystem::path WriteOddLexicons() {
  using namespace netwriter;
  const std::u16string huge(400, u'w');
  Network main;
  Network analyser;
  main.AddArc(kStart, {kOther, kOther}, kStart);
  for (const std::u16string& tail : {u"w"s, u"9w9"s, u"π"s, huge}) main.Accept(Pair(u"", tail));
  analyser.AddArc(kStart, {kOther, kOther}, kStart);
  analyser.Accept(Pair(u"", u"z"));
  for (const std::u16string& tail : {u"_"s, u"+-+"s, u"/"s, huge, huge + u"_"})
    analyser.Accept(Pair(tail, u"k"));

  std::filesystem::create_directory(Folder() / "odd");
  for (const char* name : {"odd/Tzelko2a.lex", "odd/Tzelko2b.lex"})
    Folder().Write(name, File(analyser, Form::standard));
  return Folder().Write("odd/Tzelko2.lex", File(main, Form::standard));
}

// Paths are never arbitrary, since the library creates and rewrites what they name.
void OpenLex() {
  static const std::filesystem::path paths[] = {
      test::WriteLexicons(Folder().path(), {u"etxe", u"etxea", u"handia", u"da", u"9o8ati", u"hamabosteko"}),
      Folder() / kListNames[0],
      Folder() / kListNames[1],
      test::ProgramPath().replace_filename("Tzelko2.lex"),
      WriteOddLexicons(),
      Folder() / u"π" / "missing",
      Folder() / std::string(SPELLER_MAX_PATH_LENGTH, 'x'),
      Folder().path()};
  const SpellerId id = Session();
  const std::filesystem::path& file = paths[host.input.Byte() % std::size(paths)];
  const std::u16string path = file.u16string();
  const std::uint32_t type = file.extension() == ".lex" ? std::uint32_t{SPELLER_LEXICON_MAIN} : Small(5);
  const LexOpenRecord open{Pointer(path.c_str()), !Unusual(), type,
                           Usually<std::uint16_t>(SPELLER_LANGUAGE_BASQUE)};
  const std::uint8_t size = host.input.Byte();
  Output<char16_t> text(size);
  LexInfoRecord info{.vendor_text = Pointer(text.data()), .vendor_text_size = size};
  const LexOpenRecord* const open_pointer = Pointer(&open);
  const SpellerError answer = SpellerOpenLex(id, open_pointer, Pointer(&info));
  Expect(answer, {SPELLER_ERR_UNSUPPORTED, SPELLER_ERR_MAIN_LEXICON, SPELLER_ERR_WRONG_LANGUAGE,
                  SPELLER_ERR_BUSY, SPELLER_ERR_FILE_ACCESS, SPELLER_ERR_CANNOT_READ});
  Require((answer == SPELLER_OK) == (info.handle != 0), "a handle comes with success");
  if (info.handle != 0) host.lexicons.push_back(info.handle);
}

void VerifyToTheEnd(SpellerId id, CheckInputRecord input, CheckStatusRecord status) {
  while (input.range_length > 0) {
    Require(SpellerCheck(id, SPELLER_CMD_VERIFY, &input, &status) == SPELLER_OK, "any text can be verified");
    const auto done = static_cast<std::int32_t>(status.processed_length);
    Require(done > 0 && done <= input.range_length, "verifying advances within the range");
    Require(status.status == SPELLER_STATUS_NO_ERRORS ||
                (status.error_length > 0 && status.error_start >= status.processed_start &&
                 status.error_start + status.error_length <= status.processed_start + done),
            "a reported word lies in what was processed");
    input.range_start += done;
    input.range_length -= done;
    input.state = SPELLER_STATE_CONTINUED;
  }
}

void Check(std::uint32_t command) {
  const std::u16string text = host.input.Text();
  const SpellerId id = Session();
  const LexiconHandle lexicons[] = {Lexicon(), Lexicon(), Lexicon()};
  const auto length = static_cast<std::int32_t>(text.size());
  const std::int32_t start = Unusual() ? host.input.Byte() : 0;
  CheckInputRecord input{Pointer(text.c_str()),
                         Pointer(&lexicons[0]),
                         length,
                         host.input.OneOf({1, 2, 3, 0, -1, SPELLER_MAX_LEXICONS + 1}),
                         Small(5),
                         start,
                         Usually(length - start)};
  const std::uint32_t item_count = Unusual() ? host.input.Byte() : SPELLER_MAX_SUGGESTIONS;
  const std::uint32_t size = Unusual() ? host.input.Byte() : SPELLER_SUGGESTION_BUFFER_SIZE;
  Output<char16_t> buffer(size);
  Output<SuggestionItem> items(item_count);
  CheckStatusRecord status{.buffer = Pointer(buffer.data()),
                           .items = Pointer(items.data()),
                           .items_available = item_count,
                           .buffer_available = size};
  const CheckInputRecord* const input_pointer = Pointer(&input);
  CheckStatusRecord* const status_pointer = Pointer(&status);

  // An exception in the library would pass for a bad argument, so this asks whether there is one.
  const bool sound =
      !host.spoiled && SpellerCheck(id, SPELLER_CMD_RANGE_LENGTH, &input, &status) == SPELLER_OK;
  if (sound && command == SPELLER_CMD_VERIFY) return VerifyToTheEnd(id, input, status);
  const SpellerError answer = SpellerCheck(id, command, input_pointer, status_pointer);
  Expect(answer, {SPELLER_ERR_UNSUPPORTED});
  if (sound && command == SPELLER_CMD_SUGGEST) {
    Require(answer == SPELLER_OK && status.item_count <= SPELLER_MAX_SUGGESTIONS &&
                status.buffer_used <= SPELLER_SUGGESTION_BUFFER_SIZE,
            "suggestions keep to their limits");
  }
}

void ChangeList(char letter) {
  const std::u16string word = host.input.Text();
  const SpellerId id = Session();
  const LexiconHandle list = Lexicon();
  const char16_t* const pointer = Pointer(word.c_str());
  if (letter == 'a') {
    Expect(SpellerAddUdr(id, list, pointer),
           {SPELLER_ERR_INVALID_LEXICON, SPELLER_ERR_FILE_ACCESS, SPELLER_ERR_EMPTY_WORD,
            SPELLER_ERR_WORD_TOO_LONG, SPELLER_ERR_ENTRY_TOO_LONG, SPELLER_ERR_WRONG_LIST,
            SPELLER_ERR_NO_DIALOG, SPELLER_ERR_NO_NETWORKS, SPELLER_ERR_BUSY, SPELLER_ERR_INVALID_ENTRY});
  } else if (letter == 'd') {
    Expect(SpellerDelUdr(id, list, pointer), {SPELLER_ERR_INVALID_LEXICON, SPELLER_ERR_FILE_ACCESS,
                                              SPELLER_ERR_EMPTY_WORD, SPELLER_ERR_WORD_TOO_LONG});
  } else {
    Expect(SpellerClearUdr(id, list),
           {SPELLER_ERR_INVALID_LEXICON, SPELLER_ERR_FILE_ACCESS, SPELLER_ERR_CANNOT_CLEAR});
  }
}

void AddChange() {
  const std::u16string word = host.input.Text();
  const std::u16string replacement = host.input.Text();
  const SpellerId id = Session();
  const std::uint32_t list = Small(3);
  const char16_t* const pointer = Pointer(word.c_str());
  Expect(SpellerAddChangeUdr(id, list, pointer, Pointer(replacement.c_str())),
         {SPELLER_ERR_INVALID_ENTRY, SPELLER_ERR_WORD_TOO_LONG, SPELLER_ERR_NO_SUCH_LIST});
}

void List() {
  const SpellerId id = Session();
  const LexiconHandle list = Lexicon();
  std::uint32_t count = 0;
  Expect(SpellerGetSizeUdr(id, list, Pointer(&count)), {SPELLER_ERR_INVALID_LEXICON});
  const std::uint32_t start = Small(4);
  const std::uint8_t size = host.input.Byte();
  Output<char16_t> buffer(size);
  CheckStatusRecord record{.buffer = Pointer(buffer.data()), .buffer_available = size};
  Expect(SpellerGetListUdr(id, list, start, Pointer(&record)), {SPELLER_ERR_INVALID_LEXICON});
}

void WithSession(char letter) {
  const SpellerId id = Session();
  if (letter == 't') return Expect(SpellerTerminate(id, 0));
  if (letter == 'c') return Expect(SpellerCloseLex(id, Lexicon(), 0), {SPELLER_ERR_CANNOT_CLOSE});
  if (const LexiconHandle list = SpellerBuiltinUdr(id, Small(3))) host.lexicons.push_back(list);
}

// Makes calls until a full stop. Bytes that name no call are skipped, which lets the calls after a mutation
// fall back into step.
void MakeCalls() {
  while (!host.input.rest().empty() && host.calls_left > 0) {
    host.spoiled = false;
    --host.calls_left;
    switch (const auto letter = static_cast<char>(host.input.Byte())) {
      case '.':
        return;
      case 'n':
        Version();
        break;
      case 'i':
        Init();
        break;
      case 'p':
        Options();
        break;
      case 'o':
        OpenLex();
        break;
      case 'v':
        Check(SPELLER_CMD_VERIFY);
        break;
      case 's':
        Check(SPELLER_CMD_SUGGEST);
        break;
      case 'k':
        Check(Small(SPELLER_CMD_RANGE_LENGTH + 1));
        break;
      case 'a':
      case 'd':
      case 'x':
        ChangeList(letter);
        break;
      case 'r':
        AddChange();
        break;
      case 'l':
        List();
        break;
      case 't':
      case 'c':
      case 'b':
        WithSession(letter);
        break;
      default:
        ++host.calls_left;
    }
  }
}

// After this, whatever is still allocated has leaked.
void CloseEverything() {
  for (const SpellerId id : host.sessions) SpellerTerminate(id, 0);
  const SpellerInitRecord init{SPELLER_API_VERSION};
  SpellerId id = 0;
  Require(SpellerInit(&id, &init) == SPELLER_OK, "the library still works");
  for (const LexiconHandle lexicon : host.lexicons) SpellerCloseLex(id, lexicon, 0);
  SpellerTerminate(id, 0);
  for (const char* name : kListNames) std::filesystem::remove(Folder() / name);
}

}  // namespace

std::vector<std::string> Seeds() {
  // The first arguments of a call are spelled out, and zeros make the others sound.
  const auto call = [](const std::string& start, std::initializer_list<char> arguments = {}) {
    return start + std::string(arguments) + std::string(16, '\0');
  };
  std::vector<std::string> seeds;
  for (const char main_lexicon : {'\0', '\3', '\4'}) {
    const std::string open = call("i") + call("o", {0, main_lexicon}) + call("o", {0, 1, 2});
    const auto check = [&](const std::string& start) { return call(start + "\n", {0, 0, 1, 0, 0, 0, 0, 1}); };
    for (const std::string& calls :
         {check("vEtxea etxea, 1990eko O\361ati-ko (e.a.) XX. 3,5% EHUren an\255dia a@b.eu \xFE\xFE\xFE"),
          check("vetxe-txakurra lur-etxaa BILBON ETXEA lur-edo A.B.-ko t?erdi http://a:b@ab.eu:1/c xk z"),
          check("s1990ko") + check("sXXI.an") + check("sT?erdian") + check("sEAJk") + check("sz") +
              check("sk"),
          call("setxaa\n", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\xF0', 3}),
          check("setxa") + check("sAndia") + check("sEZDA") + call("k\n") + call("n"),
          call("alur\n", {0, 1, 0, '.', 2}) + check("vlurra") + check("slurrra") + call("dlur\n", {0, 1}),
          call("aIrun\n", {0, 1, 0, 'c', 0, 1, 't', 0, '.', 1}) + call("i") + call("o", {1, 1, 2}),
          call("o", {0, 2, 3}) + call("aetxe\n", {0, 2}) + check("vetxe") + call("x\n", {0, 2}),
          call("b", {0, 1}) + call("rzu\nzuk\n", {0, 1}) + check("vZu") + call("l", {0, 2, 0, 0, 0, 40}),
          call("p", {0, 0, 0, 0, 6, 0, 0x4F}) + check("vda da X 1a Zu") + call("c") + call("t")}) {
      seeds.push_back(open + calls);
    }
  }
  return seeds;
}

void Run(std::string_view bytes) {
  host = {Input(bytes)};
  MakeCalls();
  CloseEverything();
  host = {Input()};
}

}  // namespace fuzz

std::optional<std::size_t> speller::AskForType(Text, std::span<const TypeChoice>) {
  fuzz::MakeCalls();
  const std::size_t choice = fuzz::host.input.Byte() % (kCancelledIndex + 2);
  return choice <= kCancelledIndex ? std::optional(choice) : std::nullopt;
}

// A call that finds its session busy would sleep for a long time before it gives up.
extern "C" int nanosleep(const timespec*, timespec*) { return 0; }
