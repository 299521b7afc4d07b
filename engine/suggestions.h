// Suggestions for a token that is not correct: the corrections of common errors or, when there are none, the
// accepted words that are one edit away. They are given the token's capitals, or put back on its digits.

#pragma once

#include "engine/spellers.h"
#include "engine/token_record.h"

inline constexpr int kSuggestionsFailed = -1;

// These write suggestions, best first, as the texts of the records after the first, and return their number,
// or kSuggestionsFailed when out of memory. The first two try an acronym that gets none again as a WORD,
// which it then stays.
int SuggestForToken(SpellerList spellers, TokenArray tokens);
int SuggestForTokenOneSpeller(const Speller& speller, TokenArray tokens);
int GenerateSuggestions(SpellerList spellers, TokenArray tokens);

// The edit search alone, on a word in the lexicon notation: a null-ended array, or null when out of memory.
char** SuggestWords(const Speller& speller, std::string_view word);
void FreeSuggestionList(char** words);
// Null when out of memory. Freed with delete[].
char* DuplicateString(std::string_view text);

// Takes a word out of the notation, with capitals where it or the pattern has marks. A word that is longer
// than a pattern of capitals goes on in capitals.
std::string ApplyCasePattern(std::string_view pattern, std::string_view word);

enum class CaseMode { kAsItIs, kAllCapitals, kCapitalInitial };
// From notation to notation.
std::string SetCaseMode(std::string_view word, CaseMode mode);

// Where in `text` the ending begins that it shares with `other`.
std::size_t CommonEndingStart(std::string_view text, std::string_view other);
// Gives the text the ending that the new word has in place of the norm's: hamabostean, for 1990eko with the
// norm hamabosteko, gives 1990ean.
std::string ReplaceStem(std::string_view new_word, std::string_view text, std::string_view norm);
