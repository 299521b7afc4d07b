// Three tiny networks that stand in for a real lexicon.

#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/netwriter/netwriter.h"

namespace test {

// Writes Tzelko2.lex, Tzelko2a.lex and Tzelko2b.lex into the folder and returns the path of the first.
//
// The main network accepts the words, which are in the lexicon notation, and generates each from itself.
// Network a knows two common errors: "andia" for "handia", and "ezda" for "ez da".
// Network b takes any word for a lemma of any type with one of the endings -a, -ak, -aren, -ko or none. The
// final R of a lemma is an r that is doubled before a vowel: "3luR" gives "lur", "lurko" and "lurra".
std::filesystem::path WriteLexicons(const std::filesystem::path& folder,
                                    const std::vector<std::u16string>& words,
                                    netwriter::Form form = netwriter::Form::compacted);

}  // namespace test
