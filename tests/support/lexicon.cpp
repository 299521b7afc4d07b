/*
 * Builds three small networks in memory and writes each to a file of its own. WriteLexicons turns
 * the caller's words into the main network, while the other two are fixed.
 */
#include "tests/support/lexicon.h"

#include <fstream>

namespace test {
namespace {

using netwriter::kEpsilon;
using netwriter::kStart;
using netwriter::Network;
using netwriter::Pair;
using netwriter::Same;
using netwriter::StateId;

Network MainNetwork(const std::vector<std::u16string>& words) {
  Network network;
  for (const std::u16string& word : words) network.Accept(Same(word));
  return network;
}

Network CommonErrors() {
  Network network;
  // The first string is the correct form and the second the error; the underscore writes the space
  // of "ez da".
  network.Accept(Pair(u"handia", u"andia"));
  network.Accept(Pair(u"ez_da", u"ezda"));
  return network;
}

Network Guesser() {
  Network network;
  const StateId lemma = network.AddState();
  for (char16_t type = u'1'; type <= u'7'; ++type) network.AddArc(kStart, {{type}, kEpsilon}, lemma);
  for (const netwriter::Label& letter : Same(u"abcdefghijklmnopqrstuvwxyz89-")) {
    network.AddArc(lemma, letter, lemma);
  }
  // No arc leads back from here to the lemma's loop, so R can only be the last letter of a lemma.
  const StateId hard_r = network.AddPath(lemma, Pair(u"R", u"r"));
  const auto add_ending = [&](StateId from, std::u16string_view ending) {
    // The slash yields nothing and the ending consumes nothing: "3luR/" with the ending "ra"
    // yields "lurra".
    const StateId last = network.AddPath(network.AddPath(from, Pair(u"/", u"")), Pair(u"", ending));
    network.states[last].final = true;
  };
  for (const char16_t* ending : {u"", u"a", u"ak", u"aren", u"ko"}) add_ending(lemma, ending);
  for (const char16_t* ending : {u"", u"ra", u"rak", u"raren", u"ko"}) add_ending(hard_r, ending);
  return network;
}

}  // namespace

std::filesystem::path WriteLexicons(const std::filesystem::path& folder,
                                    const std::vector<std::u16string>& words, netwriter::Form form) {
  const auto write = [&](const char* name, const Network& network) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(folder / name, std::ios::binary) << netwriter::File(network, form);
    return folder / name;
  };
  write("Tzelko2a.lex", CommonErrors());
  write("Tzelko2b.lex", Guesser());
  return write("Tzelko2.lex", MainNetwork(words));
}

}  // namespace test
