// Capitals cost no second copy of the words. Every letter may be read with or without a capital mark, and a
// flag diacritic makes the letters agree; only a capital initial leaves the choice open. A flag counts only
// on the side that is being read, so those on the lower side bind analysis alone, and one that always fails,
// on the upper side, keeps the optional marks out of generation.

#include <algorithm>
#include <functional>
#include <optional>

#include "tools/sample_lexicon/inflector.h"
#include "tools/sample_lexicon/networks.h"

namespace sample_lexicon {
namespace {

using netwriter::Arc;
using netwriter::kEpsilon;
using netwriter::kStart;
using netwriter::Network;
using netwriter::StateId;

bool ReadsLetter(const Arc& arc) {
  return arc.label.lower.size() == 1 && kLetters.find(arc.label.lower) != TextView::npos;
}

// Moves the arcs that read a letter to a new state, which is reached with or without a capital mark.
void AllowCapitalAt(Network& network, StateId state) {
  if (std::ranges::none_of(network.states[state].arcs, ReadsLetter)) return;
  const StateId letters = network.AddState();
  network.states[letters].arcs = network.states[state].arcs;
  std::erase_if(network.states[letters].arcs, std::not_fn(ReadsLetter));
  std::erase_if(network.states[state].arcs, ReadsLetter);

  const StateId marked = state == kStart ? letters : network.AddState();
  network.AddArc(state, {kEpsilon, u"@U.Case.Small@"}, letters);
  network.AddArc(state, {u"@F@", {kCapitalMark}}, marked);
  if (marked != letters) network.AddArc(marked, {kEpsilon, u"@U.Case.Capital@"}, letters);
}

void AllowCapitals(Network& network) {
  // The initial of a name has its mark already.
  const StateId names = network.AddPath(kStart, netwriter::Same(Text{kCapitalMark}));
  for (StateId state = network.states.size(); state-- > 0;) {
    if (state != names) AllowCapitalAt(network, state);
  }
}

std::optional<WordType> TypeInCompounds(const Word& word) {
  if (word.word_class == u"noun" || word.word_class == u"animate") return WordType::noun;
  if (word.word_class == u"adjective") return WordType::adjective;
  if (word.word_class == u"verb") return WordType::verb;
  return std::nullopt;
}

// The engine splits a hyphenated compound with network 'b' and asks this network for the keys of its parts.
// No word of a text begins with such a digit, since the scanner spells numbers out.
void AcceptKeys(Network& network, const Grammar& grammar) {
  for (const Word& word : grammar.words) {
    if (const auto type = TypeInCompounds(word)) network.Accept(netwriter::Same(KeyOf(*type, word.lemma)));
  }
}

}  // namespace

Network MainNetwork(const Grammar& grammar) {
  Network network;
  Inflector(grammar, network).AddAllWords();
  AllowCapitals(network);
  AcceptKeys(network, grammar);
  return netwriter::ShareEndings(network);
}

}  // namespace sample_lexicon
