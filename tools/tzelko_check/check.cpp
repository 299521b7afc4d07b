/*
 * Checks text files word by word and prints a line with place and suggestions for each finding.
 * Run parses the arguments; Check opens the lexicons and adds new words before it reads any file,
 * so that those words already count. Each line is cut into pieces, and the unknown words must
 * remain views into that line, in order, because the columns are measured from their addresses.
 */
#include "tools/tzelko_check/check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tools/tzelko_check/session.h"
#include "tools/tzelko_check/utf8.h"

namespace {

using std::filesystem::path;

constexpr std::string_view kUsage = R"(usage: tzelko-check [OPTION...] FILE...
Checks the Basque spelling of UTF-8 files; - is the standard input.

  --lexicon PATH     the main lexicon (default: Tzelko2.lex beside the program)
  --dictionary PATH  a user dictionary, whose words are accepted too
  --add WORD         first add the word to the dictionary, which is created if need be;
                     you are asked for the word's type
  --help             show this text

The exit status is 0 when all is correct, 1 with findings and 2 on trouble.
)";

// Ordered from best to worst, since Check keeps the highest status of its files.
enum ExitStatus { kClean, kFindings, kTrouble };

struct Options {
  path lexicon;
  std::optional<path> dictionary;
  std::vector<path> new_words;
  std::vector<path> files;
  bool help = false;
};

// Arguments arrive as paths even when they are words, and u8string converts them from the
// platform's own encoding.
std::string Utf8(const path& argument) {
  const std::u8string text = argument.u8string();
  return {text.begin(), text.end()};
}

std::u16string Utf16(const path& argument) { return FromUtf8(Utf8(argument)); }

[[noreturn]] void Misuse(const std::string& problem) { throw std::runtime_error(problem + " (see --help)"); }

Options ParseOptions(const path& program, std::span<const path> arguments) {
  // When the program's path names no folder, this is a file in the current one.
  Options options{.lexicon = program.parent_path() / "Tzelko2.lex"};
  for (auto next = arguments.begin(); next != arguments.end(); ++next) {
    const std::string argument = Utf8(*next);
    // Moves the loop's own iterator, so the value is not read again as an option. It is taken as
    // it stands, even if it begins with a hyphen.
    const auto value = [&] {
      if (++next == arguments.end()) Misuse(argument + " needs a value");
      return *next;
    };
    // Returns before the checks below, which would demand a file.
    if (argument == "--help") return {.help = true};
    if (argument == "--lexicon") {
      options.lexicon = value();
    } else if (argument == "--dictionary") {
      options.dictionary = value();
    } else if (argument == "--add") {
      options.new_words.push_back(value());
    } else if (argument.starts_with('-') && argument != "-") {
      Misuse("unknown option " + argument);
    } else {
      options.files.push_back(*next);
    }
  }
  // Adding words without checking a file is a complete run.
  if (options.files.empty() && options.new_words.empty()) Misuse("no file to check");
  if (!options.dictionary && !options.new_words.empty()) Misuse("--add needs --dictionary");
  return options;
}

// The library judges no run of more than 64 units, and finds the ends of words only within the 256 that one
// call sees. So a line is handed over run by run, and a run that is too long is cut at its punctuation.
std::vector<std::u16string_view> CutIntoPieces(std::u16string_view line) {
  constexpr std::u16string_view kPunctuation = u",;:.!?/()[]{}<>\"'«»“”–—…\u00A0";
  // Control characters count as blanks too, among them the \r that a binary read leaves at the end
  // of a line.
  constexpr auto is_blank = [](char16_t c) { return c <= u' '; };
  std::vector<std::u16string_view> pieces;
  for (auto end = line.begin(); end != line.end();) {
    const auto start = std::find_if_not(end, line.end(), is_blank);
    end = std::find_if(start, line.end(), is_blank);
    std::u16string_view run(start, end);
    if (run.starts_with(u"http://") || run.starts_with(u"https://")) continue;
    // A run of 70 units with a comma after the first 30 gives a piece of 30, loses the comma and
    // leaves 39, which fit. Without punctuation the whole run becomes one piece that is still too
    // long, and UnknownWords reports it without asking the library.
    while (run.size() > SPELLER_MAX_WORD_LENGTH) {
      const std::size_t cut = std::min(run.find_first_of(kPunctuation), run.size());
      pieces.push_back(run.substr(0, cut));
      run.remove_prefix(std::min(cut + 1, run.size()));
    }
    // The piece may be empty, as after blanks at the end of a line.
    pieces.push_back(run);
  }
  return pieces;
}

std::vector<std::u16string_view> UnknownWords(const Session& session, std::u16string_view line) {
  std::vector<std::u16string_view> words;
  for (const std::u16string_view piece : CutIntoPieces(line)) {
    if (piece.size() > SPELLER_MAX_WORD_LENGTH) {
      words.push_back(piece);
    } else {
      std::ranges::copy(session.Verify(piece), std::back_inserter(words));
    }
  }
  return words;
}

std::string Describe(const Session& session, std::u16string_view word) {
  std::string text = "unknown word \"" + ToUtf8(word) + '"';
  if (word.size() > SPELLER_MAX_WORD_LENGTH) return text;
  // The first suggestion follows a colon and the later ones a comma; without suggestions neither
  // appears.
  const char* separator = ": ";
  for (const std::u16string& suggestion : session.Suggest(word)) {
    text += std::exchange(separator, ", ") + ToUtf8(suggestion);
  }
  return text;
}

// Returns the status so that a caller can report and return in one expression.
ExitStatus Complain(const std::string& message) {
  std::cerr << "tzelko-check: " << message << '\n';
  return kTrouble;
}

ExitStatus CheckStream(const Session& session, std::istream& stream, const std::string& name) {
  ExitStatus status = kClean;
  std::string bytes;
  for (std::size_t number = 1; std::getline(stream, bytes); ++number) {
    std::u16string line = FromUtf8(bytes);
    // Removed before any view or address is taken, so that the first visible character is in
    // column 1.
    if (line.starts_with(u'\uFEFF')) line.erase(0, 1);
    std::size_t column = 1;
    const char16_t* counted = line.data();
    for (const std::u16string_view word : UnknownWords(session, line)) {
      // Counts only from the previous finding. In "abc xyz" with xyz unknown, four characters
      // precede it and the column is 5.
      column += CountCharacters({counted, word.data()});
      counted = word.data();
      std::cout << name << ':' << number << ':' << column << ": " << Describe(session, word) << '\n';
      status = kFindings;
    }
  }
  // The loop ends in the same way at the end of the file and on a read error; only bad() tells
  // them apart. Findings already printed stay, but the status becomes trouble.
  return stream.bad() ? Complain(name + ": " + std::strerror(errno)) : status;
}

ExitStatus CheckFile(const Session& session, const path& file) {
  if (file == "-") return CheckStream(session, std::cin, "-");
  const std::string name = Utf8(file);
  std::ifstream stream(file, std::ios::binary);
  // A file that does not open gives a status and not an exception, so the files after it are still
  // checked.
  return stream ? CheckStream(session, stream, name) : Complain(name + ": " + std::strerror(errno));
}

ExitStatus Check(const Options& options) {
  Session session;
  session.Open(Utf16(options.lexicon), SPELLER_LEXICON_MAIN);
  if (options.dictionary) {
    const std::u16string name = Utf16(*options.dictionary);
    // The last argument is true only with --add, the one case in which the usage text lets the
    // dictionary be created.
    const LexiconHandle dictionary = session.Open(name, SPELLER_LEXICON_USER, !options.new_words.empty());
    for (const path& word : options.new_words) session.Add(dictionary, name, Utf16(word));
  }
  ExitStatus status = kClean;
  for (const path& file : options.files) status = std::max(status, CheckFile(session, file));
  // Buffered output may fail only when it is flushed, and a lost report must not end with the
  // status of a complete one.
  return std::cout.flush() ? status : Complain("cannot write to the standard output");
}

}  // namespace

// Exceptions from parsing, opening or adding end here as a message and status 2.
int Run(const path& program, std::span<const path> arguments) {
  try {
    const Options options = ParseOptions(program, arguments);
    if (!options.help) return Check(options);
    std::cout << kUsage;
    return kClean;
  } catch (const std::exception& error) {
    return Complain(error.what());
  }
}
