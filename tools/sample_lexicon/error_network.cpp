// The words of the main network with a detour beside every stretch of letters that is often misspelled. A
// detour reads the wrong letters and writes what the right ones would have written, so a word may hold any
// number of errors and still be analysed only as a word that sounds like it.

#include "tools/sample_lexicon/inflector.h"
#include "tools/sample_lexicon/networks.h"

namespace sample_lexicon {
namespace {

using netwriter::kStart;
using netwriter::Network;
using netwriter::Pair;
using netwriter::StateId;

constexpr const char16_t* kNegation = u"ez";

// The analysis from which the engine suggests two words.
Text TwoWords(const Text& first, const Text& second) { return first + u'_' + second; }

void AddNegatedVerbs(Inflector& inflector, const Grammar& grammar) {
  for (const Word& word : grammar.words) {
    for (const auto& [initial, joined] : grammar.negations) {
      if (!IsFiniteVerb(word) || !word.lemma.starts_with(initial)) continue;
      inflector.AddStem(kStart, TwoWords(kNegation, word.lemma), joined + word.lemma.substr(initial.size()),
                        word.word_class);
    }
  }
}

struct Stretch {
  Text upper;
  StateId end;
};

// The ways to read the letters from a state.
std::vector<Stretch> Follow(const Network& network, StateId from, TextView letters) {
  if (letters.empty()) return {{{}, from}};
  std::vector<Stretch> stretches;
  for (const auto& [label, to] : network.states[from].arcs) {
    if (label.lower != letters.substr(0, 1)) continue;
    for (const auto& [upper, end] : Follow(network, to, letters.substr(1))) {
      stretches.push_back({label.upper + upper, end});
    }
  }
  return stretches;
}

// Its states are its own, so that nothing can leave or join it halfway.
void AddDetour(Network& network, StateId from, netwriter::Labels labels, StateId to) {
  if (labels.empty()) labels.emplace_back();
  for (const netwriter::Label& label : labels) {
    const StateId next = &label == &labels.back() ? to : network.AddState();
    network.AddArc(from, label, next);
    from = next;
  }
}

Network WithConfusions(const Network& correct, const Grammar& grammar) {
  Network network = correct;
  for (StateId state = 0; state < correct.states.size(); ++state) {
    for (const auto& [right, wrong] : grammar.confusions) {
      for (const auto& [upper, end] : Follow(correct, state, right)) {
        AddDetour(network, state, Pair(upper, wrong), end);
      }
    }
  }
  return network;
}

}  // namespace

Network ErrorNetwork(const Grammar& grammar) {
  Network network;
  Inflector inflector(grammar, network);
  inflector.AddAllWords();
  AddNegatedVerbs(inflector, grammar);
  for (const auto& [first, second] : grammar.phrases) {
    network.Accept(Pair(TwoWords(first, second), first + second));
  }
  return netwriter::ShareEndings(WithConfusions(network, grammar));
}

}  // namespace sample_lexicon
