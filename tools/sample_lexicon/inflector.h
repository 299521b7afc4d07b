// Adds inflected words to a network. A path spells a form on its lower side, and on its upper side the lemma
// and the tags: "lurrean" is "luR+noun+IneSg".

#pragma once

#include <map>
#include <utility>

#include "tools/netwriter/netwriter.h"
#include "tools/sample_lexicon/grammar.h"

namespace sample_lexicon {

// How a stem ends, which is all that an ending needs to know about it.
enum class Joint { vowel, a, consonant, n_or_l, hard_r };

// Stems follow the arcs that are there already (`Network::AddPath`), so add loops and shortcuts after them.
class Inflector {
 public:
  Inflector(const Grammar& grammar, netwriter::Network& network) : grammar_(grammar), network_(network) {}

  // Every form of every word of the grammar, from the start.
  void AddAllWords();
  // The forms of a verb whose three stems begin with `head`.
  void AddVerb(netwriter::StateId from, const Text& head, const VerbStems& stems);
  // The forms of `stem`, analysed as those of `lemma`.
  void AddStem(netwriter::StateId from, TextView lemma, TextView stem, const Text& paradigm);
  // The endings alone. At `Joint::a` they bring the stem's last letter with them.
  void AddEndings(netwriter::StateId from, const Text& paradigm, Joint joint);

 private:
  const VerbStems& StemsOf(const Text& participle) const;
  netwriter::StateId EndingsState(const Text& paradigm, Joint joint);

  const Grammar& grammar_;
  netwriter::Network& network_;
  std::map<std::pair<Text, Joint>, netwriter::StateId> endings_states_;
};

}  // namespace sample_lexicon
