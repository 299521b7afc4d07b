// The input is a few changes and then a dictionary file. After each change the file is opened afresh, and
// must have lost nothing that it was not told to lose.

#include <algorithm>
#include <set>

#include "platform/encoding.h"
#include "speller/add_word_dialog.h"
#include "tests/fuzz/harness.h"
#include "tests/support/lexicon.h"
#include "tzelko2/speller.h"

namespace fuzz {
namespace {

using Words = std::set<std::u16string>;

constexpr std::string_view kByteOrderMark = "\xFF\xFE";
constexpr std::size_t kMostChanges = 6;
constexpr const char* kFileName = "words.dic";

// Any other byte ends the changes.
enum class Action : char { kAdd = '+', kDelete = '-', kDeleteListed = '=', kClear = '!' };

struct Change {
  Action action;
  std::uint8_t choice;  // Of the word's type, or among the listed words.
  std::u16string word;
};

std::size_t chosen_type = 0;

// One session, with the networks loaded, serves all inputs.
SpellerId Session() {
  static const SpellerId session = [] {
    const SpellerInitRecord init{SPELLER_API_VERSION};
    const std::u16string path = test::WriteLexicons(Folder().path(), {u"etxe"}).u16string();
    const LexOpenRecord open{path.c_str(), 0, SPELLER_LEXICON_MAIN, SPELLER_LANGUAGE_BASQUE};
    LexInfoRecord info{};
    SpellerId id = 0;
    Require(SpellerInit(&id, &init) == SPELLER_OK && SpellerOpenLex(id, &open, &info) == SPELLER_OK,
            "the main lexicon opens");
    return id;
  }();
  return session;
}

// Gives 0 for an invalid file.
LexiconHandle Open(std::uint32_t type) {
  const std::u16string path = (Folder() / kFileName).u16string();
  const LexOpenRecord open{path.c_str(), 0, type, SPELLER_LANGUAGE_BASQUE};
  LexInfoRecord info{};
  const SpellerError answer = SpellerOpenLex(Session(), &open, &info);
  Require(answer == (info.handle ? SPELLER_OK : SPELLER_ERR_CANNOT_READ), "a file opens or is invalid");
  return info.handle;
}

// Words are the same entry when these are equal.
std::u16string Folded(std::u16string word) {
  word.erase(word.find_last_not_of(u" \t") + 1);
  for (char16_t& c : word) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  return word;
}

Words Listed(LexiconHandle list) {
  static char16_t buffer[SPELLER_MAX_ENTRIES * (SPELLER_MAX_WORD_LENGTH + 1) + 1];
  CheckStatusRecord record{.buffer = buffer, .buffer_available = std::size(buffer)};
  Require(SpellerGetListUdr(Session(), list, 0, &record) == SPELLER_OK, "an open list can be listed");
  Words words;
  for (const char16_t* word = buffer; *word != 0; word += std::u16string_view(word).size() + 1)
    words.insert(Folded(word));
  return words;
}

// The lines that are not empty, read without the library's help.
Words LinesOf(std::string_view bytes) {
  std::u16string text = platform::from_windows_1252(bytes);
  if (bytes.starts_with(kByteOrderMark)) {
    text.resize(bytes.size() / sizeof(char16_t) - 1);
    bytes.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(char16_t), kByteOrderMark.size());
  }
  Words lines;
  for (std::size_t at = 0; (at = text.find_first_not_of(u"\r\n", at)) != text.npos;) {
    const std::u16string line = text.substr(at, text.find(u'\n', at) - at);
    lines.insert(line.substr(0, line.find_last_not_of(u'\r') + 1));
    at += line.size();
  }
  return lines;
}

// This covers what no list shows: the header, the tags, and the entries after the last that fits.
void RequireLinesKept(std::string_view before, std::string_view after, const Change& change) {
  constexpr std::size_t kLongestLineRead = 1023;
  const Words kept = LinesOf(after);
  for (const std::u16string& line : LinesOf(before)) {
    const std::size_t end = std::min({line.find(u'|'), line.find(u'\0'), kLongestLineRead});
    const bool may_be_a_key = line[0] >= u'0' && line[0] <= u'7';
    const bool named = may_be_a_key || Folded(line.substr(0, end)) == change.word ||
                       change.word.find(u'\r') != change.word.npos;
    Require(kept.contains(line) || (change.action != Action::kAdd && named), "other lines stay");
  }
}

SpellerError Make(const Change& change, LexiconHandle list) {
  chosen_type = change.choice;
  if (change.action == Action::kAdd) return SpellerAddUdr(Session(), list, change.word.c_str());
  if (change.action == Action::kClear) return SpellerClearUdr(Session(), list);
  return SpellerDelUdr(Session(), list, change.word.c_str());
}

// Returns false when the list can no longer be held against its file.
bool MakeAndCheck(Change change, LexiconHandle list, std::uint32_t type) {
  const std::string before = test::ReadFile(Folder() / kFileName);
  Words expected = Listed(list);
  const bool was_full = expected.size() == SPELLER_MAX_ENTRIES;
  if (change.action == Action::kDeleteListed && !expected.empty())
    change.word = *std::next(expected.begin(), change.choice % expected.size());

  const SpellerError answer = Make(change, list);
  const std::string after = test::ReadFile(Folder() / kFileName);
  if (answer != SPELLER_OK) {
    Require(after == before && Listed(list) == expected, "a failure changes nothing");
    return true;
  }

  change.word = change.word.c_str();
  std::erase_if(change.word, [](char16_t c) { return c == u'\x1F' || c == u'\xAC' || c == u'\xAD'; });
  change.word = Folded(change.word);
  if (change.action == Action::kAdd) {
    expected.insert(change.word);
  } else if (change.action == Action::kClear) {
    expected.clear();
  } else {
    expected.erase(change.word);
  }
  Require(Listed(list) == expected, "the list changes by that word alone");

  // Adding completes half a unit at the end, which makes another word of the last line.
  if (change.action == Action::kAdd && before.starts_with(kByteOrderMark) && before.size() % 2 != 0)
    return false;
  if (change.action != Action::kClear) RequireLinesKept(before, after, change);
  if (was_full) return false;
  const LexiconHandle reopened = Open(type);
  Require(reopened != 0 && Listed(reopened) == expected, "the file reads back as the list");
  SpellerCloseLex(Session(), reopened, 0);
  return true;
}

std::vector<Change> ReadChanges(Input& input) {
  std::vector<Change> changes;
  while (changes.size() < kMostChanges) {
    const auto action = static_cast<Action>(input.Byte());
    if (action != Action::kAdd && action != Action::kDelete && action != Action::kDeleteListed &&
        action != Action::kClear) {
      break;
    }
    changes.push_back({action, input.Byte(), input.Text()});
  }
  return changes;
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::string narrow =
      "#LID1069\r\n\r\nZumaia|{mota:1}\r\nzizare|{mota:3}\n19o8atiA/\r\n3luR\r\n#e.a. \r\nkaf\xE9";
  std::string wide(kByteOrderMark);
  for (const char c : narrow) wide += {c, '\0'};
  std::string full;
  for (int i = 0; i <= SPELLER_MAX_ENTRIES; ++i) full += "k" + std::to_string(i) + "\n";

  std::vector<std::string> seeds = {"x=1\n." + full};
  for (const std::string type : {"u", "x"}) {
    for (const std::string& file : {narrow, wide, std::string(), std::string(kByteOrderMark),
                                    std::string("zizare\n\rb\n#c\n\xFF\xFE\r")}) {
      seeds.push_back(type + "+1Irun\n-0zizare\n=1\n+6\xFF\x01\x42o\n." + file);
      seeds.push_back(type + "!0\n+2ur\n+3Ur\n." + file);
    }
  }
  return seeds;
}

void Run(std::string_view bytes) {
  Input input(bytes);
  const std::uint32_t type = input.OneOf({SPELLER_LEXICON_EXCLUSION, SPELLER_LEXICON_USER});
  const std::vector<Change> changes = ReadChanges(input);
  Folder().Write(kFileName, input.rest());
  const LexiconHandle list = Open(type);
  if (!list) return;
  for (const Change& change : changes) {
    if (!MakeAndCheck(change, list, type)) break;
  }
  Require(SpellerCloseLex(Session(), list, 0) == SPELLER_OK, "an open list closes");
}

}  // namespace fuzz

std::optional<std::size_t> speller::AskForType(Text, std::span<const TypeChoice> choices) {
  return fuzz::chosen_type % choices.size();
}
