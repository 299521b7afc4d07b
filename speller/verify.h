// The verify command: finds the first word of a cleaned text that needs attention.

#pragma once

#include "speller/session.h"

namespace speller {

struct Verdict {
  SpellerStatus status = SPELLER_STATUS_NO_ERRORS;
  Text word;  // Within the text. Without an error it is the last word examined, or empty when there was none.
  std::u16string replacement;
};

// A replacement must fit in `buffer_size` with room to spare. A continued check remembers the previous word.
Verdict VerifyBuffer(SpellerSession& session, Text text, CallerLexicons lexicons, std::size_t buffer_size,
                     bool continued);

// Takes punctuation and spaces off both ends, and returns whether there was any.
bool TrimPunctuation(Text& text);

bool IsExcludedWord(const LexiconSlot* exclusion_list, Text word);
bool IsInCallerLexicons(CallerLexicons lexicons, Text word);
// What the session's built-in lists make of an unknown word.
Verdict LookupChangeLists(const SpellerSession& session, Text word, std::size_t buffer_size);
// Whether an option accepts an unknown word.
bool PassesOptionFilters(Text word, SpellerOptions options);

}  // namespace speller
