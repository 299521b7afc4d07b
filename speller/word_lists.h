// The work of the exports that read and change word lists.

#pragma once

#include "speller/session.h"

namespace speller {

LexiconHandle BuiltinUdr(const SpellerSession& session, std::uint32_t list);
SpellerError AddUdr(SpellerSession& session, LexiconHandle handle, const char16_t* host_word);
SpellerError AddChangeUdr(SpellerSession& session, std::uint32_t list, const char16_t* host_word,
                          const char16_t* host_replacement);
SpellerError DelUdr(SpellerSession& session, LexiconHandle handle, const char16_t* host_word);
SpellerError ClearUdr(SpellerSession& session, LexiconHandle handle);
SpellerError GetSizeUdr(LexiconHandle handle, std::uint32_t* count);
SpellerError GetListUdr(SpellerSession& session, LexiconHandle handle, std::uint32_t start,
                        CheckStatusRecord* host_record);

// Deletes the optional hyphens, and returns whether there were any.
bool StripWordHyphens(std::u16string& word);

}  // namespace speller
