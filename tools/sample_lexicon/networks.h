// The three networks that the engine loads (docs/file-formats.md).

#pragma once

#include "tools/netwriter/netwriter.h"
#include "tools/sample_lexicon/grammar.h"

namespace sample_lexicon {

// Analyses the forms of the grammar's words, also with a capital initial or in capitals, and generates the
// one plain form of an analysis.
netwriter::Network MainNetwork(const Grammar& grammar);

// Network 'a': gives a misspelled form the analysis of the right one.
netwriter::Network ErrorNetwork(const Grammar& grammar);

// Network 'b': gives any word the keys of all lemmas that it could be a form of.
netwriter::Network GuessingNetwork(const Grammar& grammar);

}  // namespace sample_lexicon
