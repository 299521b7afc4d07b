// The suggest command.

#pragma once

#include "speller/session.h"

namespace speller {

struct SuggestionCounts {
  std::uint32_t items = 0;
  std::uint32_t units = 0;  // With the terminators; 0 when the engine had nothing to offer.
};

// Writes the suggestions for the first token of a cleaned text into the block, as terminated strings and one
// more terminator, which is left out when fewer than two units of the block are left for it. A token that is
// correct is its own suggestion. Any failure gives none.
SuggestionCounts SuggestWord(const SpellerSession& session, Text text, CallerLexicons lexicons,
                             std::span<char16_t> block);

// Takes the accents off the letters that have a plain form in Basque, and returns whether there were any.
bool FoldAccents(std::span<char16_t> text);

// Such a word is never offered.
bool IsOffensiveWord(std::string_view word);

}  // namespace speller
