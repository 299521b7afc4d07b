// What the sample's text files say: the words, their endings and the common errors.

#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sample_lexicon {

using Text = std::u16string;
using TextView = std::u16string_view;

// The lexicon notation writes a capital as the mark and the small letter, and ñ as a digit. A lemma's final r
// is a capital when it doubles before a vowel.
inline constexpr char16_t kCapitalMark = u'9';
inline constexpr char16_t kEnye = u'8';
inline constexpr char16_t kHardR = u'R';
inline constexpr TextView kLetters = u"abcdefghijklmn8opqrstuvwxyz";

// The digit that begins the key of a word in a user lexicon.
enum class WordType : char16_t { place = u'1', person, noun, adjective, verb, acronym, other };

inline Text KeyOf(WordType type, const Text& lemma = {}) { return static_cast<char16_t>(type) + lemma; }

struct Word {
  Text lemma;       // In the lexicon notation.
  Text word_class;  // "verb", or the name of a paradigm.
};

struct Ending {
  Text tag;
  Text pattern;  // As endings.txt explains.
  Text next;     // The paradigm that goes on after it; empty at the end of the word.
};

// How the three stems of a verb end.
struct VerbStems {
  Text participle;
  Text root;
  Text verbal_noun;
};

struct Misspelling {
  Text right;
  Text wrong;
};

struct Phrase {
  Text first;
  Text second;
};

struct Grammar {
  std::vector<Word> words;
  std::map<Text, std::vector<Ending>> paradigms;
  std::vector<VerbStems> verb_stems;
  std::vector<Misspelling> confusions;
  std::vector<Misspelling> negations;
  std::vector<Phrase> phrases;
};

// Reads words.txt, endings.txt and errors.txt. Throws what `Fail` throws.
Grammar ReadGrammar(const std::filesystem::path& folder);

bool IsFiniteVerb(const Word& word);

// Throws a std::runtime_error about something in the text files.
[[noreturn]] void Fail(const std::string& problem, TextView subject);

}  // namespace sample_lexicon
