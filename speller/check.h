// SpellerCheck: validates the host's records, prepares a copy of the text, runs the command and reports in
// the host's own positions.

#pragma once

#include "speller/session.h"

namespace speller {

SpellerError Check(SpellerSession& session, std::uint32_t command, const CheckInputRecord* host_input,
                   CheckStatusRecord* host_status);

// The text without its optional hyphens, and with spaces for control characters and apostrophes: a copy in a
// buffer that is no shorter, or the text itself when it has none of them.
Text CleanCheckText(Text text, std::span<char16_t> buffer);

struct Span {
  std::size_t start = 0;
  std::size_t length = 0;
};

// Where a stretch of the cleaned text, which is not empty, lies in the text that it was made of.
Span MapErrorToCallerText(Text text, Span cleaned);

// Copies a list to the host's buffer, or returns false after writing an empty one when it does not fit.
bool CopySuggestions(char16_t* host_buffer, std::size_t size, Text list);

}  // namespace speller
