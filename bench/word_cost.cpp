// What a word costs a host: running text checked page by page, and suggestions asked for its misspellings,
// through the exports alone. It prints what it ran and a checksum of every answer, so that two builds can be
// compared for the same verdicts as well as for their cost.
//
// Under an instruction counter, the cost of a word is the count with two passes less the count with one,
// divided by the words of a pass: loading and the first pass's warm-up cancel out (scripts/word-cost).
//
// usage: tzelko2_word_cost write FOLDER
//          writes the made-up language into FOLDER, in the layout below, with a lexicon of its plain word
//          forms
//        tzelko2_word_cost PASSES verify|suggest standard|compacted|plain [FOLDER]
//          checks FOLDER/words.txt with FOLDER/LEXICON/Tzelko2.lex, or the made-up language without a folder
//
// A folder holds standard/, compacted/ and possibly plain/, each with the three network files, and words.txt:
// one word a line, and after a misspelling a space and the word meant.

#include <tzelko2/speller.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/host.h"
#include "bench/language.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using netwriter::Form;

constexpr std::size_t kWordsOnPage = 300;
// After so many words a comma, and after so many a full stop, as text has.
constexpr std::size_t kWordsToComma = 7;
constexpr std::size_t kWordsToStop = 16;
// Every so many words of the made-up language's text is misspelled.
constexpr std::size_t kWordsToMisspelling = 33;
// A suggestion costs about as much as a thousand words.
constexpr std::size_t kSuggestionsOfPass = 200;

struct Text {
  Words words;         // As the text has them.
  Words misspellings;  // Those of them that are misspelled.
};

std::u16string Utf16(std::string_view bytes) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80 || i + 1 == bytes.size()) {
      text += static_cast<char16_t>(byte);
    } else {  // Two bytes are all that Basque letters need.
      text += static_cast<char16_t>(((byte & 0x1F) << 6) | (static_cast<unsigned char>(bytes[++i]) & 0x3F));
    }
  }
  return text;
}

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

Text ReadText(const fs::path& file) {
  std::ifstream in(file);
  Require(static_cast<bool>(in), "cannot read the words");
  Text text;
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    text.words.push_back(Utf16(line.substr(0, blank)));
    if (blank != std::string::npos) text.misspellings.push_back(text.words.back());
  }
  return text;
}

void WriteText(const fs::path& file, const Language& language) {
  std::ofstream out(file);
  for (std::size_t i = 0; i < language.correct_words().size(); ++i) {
    if (i % kWordsToMisspelling == kWordsToMisspelling - 1)
      out << Utf8(language.misspelled_words()[i]) << ' ';
    out << Utf8(language.correct_words()[i]) << '\n';
  }
}

// The words alone, each a path of its letters, with the made-up language's companions.
void WritePlainLexicon(const fs::path& folder, const Language& language) {
  netwriter::Network network;
  for (const std::u16string& word :
       std::set(language.correct_words().begin(), language.correct_words().end())) {
    network.Accept(netwriter::Same(word));
  }
  fs::create_directories(folder);
  std::ofstream(folder / "Tzelko2.lex", std::ios::binary)
      << netwriter::File(netwriter::ShareEndings(network), Form::standard);
  const fs::path companions = language.MainLexicon(Form::standard).parent_path();
  for (const char* name : {"Tzelko2a.lex", "Tzelko2b.lex"}) {
    fs::copy_file(companions / name, folder / name, fs::copy_options::overwrite_existing);
  }
}

void Write(const fs::path& folder) {
  const Language& language = TheLanguage();
  for (const Form form : {Form::standard, Form::compacted}) {
    const fs::path from = language.MainLexicon(form).parent_path();
    const fs::path to = folder / from.filename();
    fs::create_directories(to);
    for (const auto& file : fs::directory_iterator(from)) {
      fs::copy_file(file.path(), to / file.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
  WritePlainLexicon(folder / "plain", language);
  WriteText(folder / "words.txt", language);
}

// Pages as a host hands them over: words between spaces, now and then a comma or a full stop.
std::vector<std::u16string> Pages(const Words& words) {
  std::vector<std::u16string> pages(1);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (pages.back().size() > 0 && i % kWordsOnPage == 0) pages.emplace_back();
    std::u16string& page = pages.back();
    page += words[i];
    if (i % kWordsToStop == kWordsToStop - 1) {
      page += u'.';
    } else if (i % kWordsToComma == kWordsToComma - 1) {
      page += u',';
    }
    page += u' ';
  }
  return pages;
}

// The answers of a pass: how often each status came, and a checksum of every answer in order.
class Tally {
 public:
  void Add(const CheckStatusRecord& result, std::uint32_t offset) {
    ++statuses_[result.status];
    for (const std::uint32_t value :
         {result.status, offset + result.error_start, result.error_length, result.item_count}) {
      Mix(value);
    }
    for (std::uint32_t i = 0; i < result.item_count && result.status != SPELLER_STATUS_BUFFER_TOO_SMALL;
         ++i) {
      for (const char16_t* c = result.items[i].text; *c != 0; ++c) Mix(*c);
      Mix(0);
    }
  }

  void Print() const {
    for (const auto& [status, count] : statuses_) std::printf("status %u: %zu\n", status, count);
    std::printf("checksum %016llx\n", static_cast<unsigned long long>(hash_));
  }

 private:
  void Mix(std::uint32_t value) {
    constexpr std::uint64_t kPrime = 0x100000001b3;
    hash_ = (hash_ ^ value) * kPrime;
  }

  std::map<SpellerStatus, std::size_t> statuses_;
  std::uint64_t hash_ = 0xcbf29ce484222325;
};

CheckStatusRecord Check(Session& session, std::uint32_t command, std::u16string_view text, std::size_t start,
                        std::uint32_t state) {
  return session.Check(command, text, state, static_cast<std::int32_t>(start));
}

// Each page from its start to its end, resuming after every word reported, as a host does.
Tally VerifyPass(Session& session, const std::vector<std::u16string>& pages) {
  Tally tally;
  for (const std::u16string& page : pages) {
    std::size_t done = 0;
    while (done < page.size()) {
      const CheckStatusRecord result = Check(session, SPELLER_CMD_VERIFY, page, done,
                                             done == 0 ? SPELLER_STATE_NEW : SPELLER_STATE_CONTINUED);
      Require(result.processed_length > 0, "a check that did not advance");
      if (result.status != SPELLER_STATUS_NO_ERRORS) tally.Add(result, 0);
      done = result.processed_start + result.processed_length;
    }
  }
  return tally;
}

Tally SuggestPass(Session& session, const Words& misspellings) {
  Tally tally;
  for (std::size_t i = 0; i < misspellings.size() && i < kSuggestionsOfPass; ++i) {
    tally.Add(Check(session, SPELLER_CMD_SUGGEST, misspellings[i], 0, SPELLER_STATE_NEW), 0);
  }
  return tally;
}

// Kept apart, so that an instruction counter can be told to count this alone.
[[gnu::noinline]] Tally RunPasses(Session& session, int passes, bool verify, const Text& text,
                                  const std::vector<std::u16string>& pages) {
  Tally tally;
  for (int pass = 0; pass < passes; ++pass) {
    tally = verify ? VerifyPass(session, pages) : SuggestPass(session, text.misspellings);
  }
  return tally;
}

int Usage() {
  std::fputs(
      "usage: tzelko2_word_cost write FOLDER\n"
      "       tzelko2_word_cost PASSES verify|suggest standard|compacted|plain [FOLDER]\n",
      stderr);
  return EXIT_FAILURE;
}

int Run(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() == 2 && arguments[0] == "write") {
    Write(fs::path(arguments[1]));
    return EXIT_SUCCESS;
  }
  if (arguments.size() < 3 || arguments.size() > 4) return Usage();
  const int passes = std::atoi(argv[1]);
  const std::string_view command = arguments[1], lexicon = arguments[2];
  if (passes < 1 || (command != "verify" && command != "suggest")) return Usage();
  if (lexicon != "standard" && lexicon != "compacted" && lexicon != "plain") return Usage();

  fs::path folder;
  if (arguments.size() == 4) {
    folder = arguments[3];
  } else {
    folder = fs::temp_directory_path() / ("tzelko2-word-cost-" + std::to_string(std::random_device()()));
    Write(folder);
  }
  const Text text = ReadText(folder / "words.txt");
  const std::vector<std::u16string> pages = Pages(text.words);
  Tally tally;
  {
    Session session(folder / lexicon / "Tzelko2.lex");
    tally = RunPasses(session, passes, command == "verify", text, pages);
  }
  if (arguments.size() == 3) fs::remove_all(folder);

  const std::size_t words =
      command == "verify" ? text.words.size() : std::min(text.misspellings.size(), kSuggestionsOfPass);
  std::printf("%s %s: %zu %s a pass, %d passes\n", argv[2], argv[3], words,
              command == "verify" ? "words" : "requests", passes);
  tally.Print();
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::Run(argc, argv); }
