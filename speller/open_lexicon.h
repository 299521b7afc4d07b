// Opening and closing lexicons. A failed open leaves no handle, and the session's lexicons as they were.

#pragma once

#include "speller/session.h"

namespace speller {

// The work of the exports of these names.
SpellerError OpenLex(SpellerSession& session, const LexOpenRecord* open_record, LexInfoRecord* info_record);
SpellerError CloseLex(SpellerSession& session, LexiconHandle handle);

SpellerError OpenMainLexicon(SpellerSession& session, Text path, std::uint16_t language,
                             LexiconHandle& handle);
// Also tells whether the file can be written.
SpellerError OpenUserLexiconFile(SpellerSession& session, Text path, LexiconKind kind, bool create,
                                 LexInfoRecord& info);

// Makes the session a user of the networks, which the first one loads from this main lexicon and the two
// files beside it. Returns whether it is one.
bool LocateLexiconFiles(Text main_path, SpellerSession& session);

bool UdrFileExists(Text path);

}  // namespace speller
