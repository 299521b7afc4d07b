/*
 * Reads the three text files into one Grammar. Each line loses its comment, is split at blanks and
 * goes, by the section heading above it, to the list where it belongs. Of the paradigm names only
 * an included one is looked up here; the others are matched when a network is built.
 */
#include "tools/sample_lexicon/grammar.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/encoding.h"

namespace sample_lexicon {
namespace {

constexpr TextView kNothing = u"-";
// Keeps a final r small: "lur" becomes "luR", but "ur*" becomes "ur", because the word no longer
// ends in r.
constexpr char16_t kSoftRMark = u'*';
constexpr const char16_t* kAffirmativePrefix = u"ba";

// The fields of a line, and the name in brackets under which it stands.
struct Row {
  Text section;
  std::vector<Text> fields;

  // Needs a row with at least one field for its message; ReadRows drops empty lines.
  const Text& Field(std::size_t index) const {
    if (index >= fields.size()) Fail("too short a line", fields.front());
    return fields[index];
  }
};

std::vector<Text> SplitFields(const std::string& line) {
  std::vector<Text> fields;
  std::istringstream stream(line.substr(0, line.find('#')));
  for (std::string bytes; stream >> bytes;) {
    const std::optional<Text> field = platform::from_utf8(bytes);
    if (!field) throw std::runtime_error("not UTF-8: " + bytes);
    fields.push_back(*field == kNothing ? Text{} : *field);
  }
  return fields;
}

std::vector<Row> ReadRows(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) Fail("cannot read", path.u16string());
  std::vector<Row> rows;
  Text section;
  for (std::string line; std::getline(file, line);) {
    std::vector<Text> fields = SplitFields(line);
    if (fields.empty()) continue;
    if (fields[0].starts_with(u'[')) {
      // Holds for all rows up to the next heading: "[noun]" gives "noun".
      section = fields[0].substr(1, fields[0].size() - 2);
    } else {
      rows.push_back({section, std::move(fields)});
    }
  }
  return rows;
}

Text ToLemma(TextView word) {
  Text lemma;
  for (const char16_t letter : word) {
    if (letter >= u'A' && letter <= u'Z') {
      lemma += {kCapitalMark, static_cast<char16_t>(letter - u'A' + u'a')};
    } else if (letter != kSoftRMark) {
      lemma += letter == u'ñ' ? kEnye : letter;
    }
  }
  if (word.ends_with(u'r')) lemma.back() = kHardR;
  return lemma;
}

void AddWords(Grammar& grammar, const Row& row) {
  for (const Text& field : row.fields) {
    const Word word{ToLemma(field), row.section};
    grammar.words.push_back(word);
    if (IsFiniteVerb(word)) grammar.words.push_back({kAffirmativePrefix + word.lemma, word.word_class});
  }
}

void AddEndings(Grammar& grammar, const Row& row) {
  if (row.section == u"verb-stems") {
    // Inflector::StemsOf takes the first entry that fits, so a longer participle ending must stand
    // before a shorter one that it contains at its end.
    grammar.verb_stems.push_back({row.Field(0), row.Field(1), row.Field(2)});
    return;
  }
  std::vector<Ending>& endings = grammar.paradigms[row.section];
  if (row.Field(0) == u"include") {
    const auto included = grammar.paradigms.find(row.Field(1));
    // The line above has just created this section's own entry, so a paradigm that includes itself
    // would be found, and a vector cannot insert its own range.
    if (included == grammar.paradigms.end() || included->first == row.section) {
      Fail("no earlier paradigm", row.Field(1));
    }
    endings.insert(endings.end(), included->second.begin(), included->second.end());
  } else {
    // The third field is looked up only during building, so it may name a paradigm further down,
    // unlike an include.
    endings.push_back({row.Field(0), row.Field(1), row.fields.size() > 2 ? row.Field(2) : Text{}});
  }
}

void AddErrors(Grammar& grammar, const Row& row) {
  if (row.section == u"confusions") {
    // A row "z s x" gives two pairs, z read as s and z read as x.
    for (std::size_t i = 1; i < row.fields.size(); ++i) {
      grammar.confusions.push_back({row.Field(0), row.Field(i)});
    }
  } else if (row.section == u"negations") {
    // With a row "d ezt", the verb "da" is also read as "ezta".
    grammar.negations.push_back({row.Field(0), row.Field(1)});
  } else if (row.section == u"phrases") {
    grammar.phrases.push_back({row.Field(0), row.Field(1)});
  } else {
    Fail("unknown section", row.section);
  }
}

}  // namespace

Grammar ReadGrammar(const std::filesystem::path& folder) {
  Grammar grammar;
  for (const Row& row : ReadRows(folder / "words.txt")) AddWords(grammar, row);
  for (const Row& row : ReadRows(folder / "endings.txt")) AddEndings(grammar, row);
  for (const Row& row : ReadRows(folder / "errors.txt")) AddErrors(grammar, row);
  return grammar;
}

bool IsFiniteVerb(const Word& word) {
  return word.word_class == u"finite" || word.word_class == u"subordinate";
}

void Fail(const std::string& problem, TextView subject) {
  throw std::runtime_error(problem + ": " + platform::to_utf8(subject).value_or("?"));
}

}  // namespace sample_lexicon
