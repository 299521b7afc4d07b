// For each word type, one state copies letters into the key until the lemma is taken to end, and the endings
// of that type follow. Most guesses die within a letter or two, so a word costs time in proportion to its
// length and has a few analyses for each type. The engine keeps those whose key a user has added.

#include "tools/sample_lexicon/inflector.h"
#include "tools/sample_lexicon/networks.h"

namespace sample_lexicon {
namespace {

using netwriter::kEpsilon;
using netwriter::kOther;
using netwriter::kStart;
using netwriter::Label;
using netwriter::Network;
using netwriter::Same;
using netwriter::StateId;

constexpr TextView kConsonants = u"bcdfghjklmn8pqrstvwxyz";

// The types that a dictionary stores in small letters.
bool IsCommonWord(WordType type) {
  return type == WordType::noun || type == WordType::adjective || type == WordType::verb;
}

class Guesser {
 public:
  explicit Guesser(const Grammar& grammar) : grammar_(grammar), inflector_(grammar, network_) {}

  Network Build() {
    for (const WordType type :
         {WordType::place, WordType::person, WordType::verb, WordType::acronym, WordType::other}) {
      AddFirstLemma(type);
    }
    // The engine accepts no other compounds of two keys.
    AddSecondLemma(AddFirstLemma(WordType::noun), {WordType::noun, WordType::verb});
    AddSecondLemma(AddFirstLemma(WordType::adjective), {WordType::adjective});
    return netwriter::ShareEndings(network_);
  }

 private:
  // Returns the state that copies the lemma.
  StateId AddFirstLemma(WordType type) {
    const StateId lemma = AddLemma(type);
    network_.AddArc(kStart, {KeyOf(type), kEpsilon}, lemma);
    // A capital that only begins the sentence is no part of the key.
    if (IsCommonWord(type) || type == WordType::other) {
      network_.AddArc(kStart, {KeyOf(type), {kCapitalMark}}, lemma);
    }
    return lemma;
  }

  void AddSecondLemma(StateId first, std::initializer_list<WordType> types) {
    const StateId after_r = network_.AddState();
    const StateId second = network_.AddState();
    network_.AddArc(first, {{kHardR}, u"r"}, after_r);
    for (const StateId from : {first, after_r}) network_.AddArc(from, {u"+-+", u"-"}, second);
    for (const WordType type : types) network_.AddArc(second, {KeyOf(type), kEpsilon}, AddLemma(type));
  }

  StateId AddLemma(WordType type) {
    const StateId lemma = network_.AddState();
    AddInflection(lemma, type);
    for (const Label& label : Same(Text(kLetters) + u'-')) network_.AddArc(lemma, label, lemma);
    if (!IsCommonWord(type)) network_.AddArc(lemma, {{kCapitalMark}, {kCapitalMark}}, lemma);
    network_.AddArc(lemma, {kOther, kOther}, lemma);
    return lemma;
  }

  void AddInflection(StateId lemma, WordType type) {
    switch (type) {
      case WordType::place:
      case WordType::acronym:
        return DeclineName(lemma, u"place");
      case WordType::person:
        return DeclineName(lemma, u"person");
      case WordType::noun:
        return Decline(lemma, u"animate");
      case WordType::adjective:
        return Decline(lemma, u"adjective");
      case WordType::verb:
        for (const VerbStems& stems : grammar_.verb_stems) inflector_.AddVerb(lemma, {}, stems);
        return;
      case WordType::other:
        return inflector_.AddEndings(lemma, u"invariable", Joint::consonant);
    }
  }

  // The last letter of the lemma chooses the endings.
  void Decline(StateId lemma, const Text& paradigm) {
    for (const char16_t letter : Text(kLetters) + kHardR) {
      inflector_.AddStem(lemma, Text{letter}, Text{letter}, paradigm);
    }
    // Nearly all the letters outside the alphabet are vowels with an accent.
    inflector_.AddEndings(network_.AddPath(lemma, {{kOther, kOther}}), paradigm, Joint::vowel);
  }

  void DeclineName(StateId lemma, const Text& paradigm) {
    Decline(lemma, paradigm);
    // The engine's own names keep a plain r in their keys, and it doubles all the same: Explorerren.
    inflector_.AddStem(lemma, u"r", Text{kHardR}, paradigm);
    // A last capital may be read by its name, which ends in a vowel: EAJren.
    const StateId capital = network_.AddPath(lemma, Same(Text{kCapitalMark}));
    const StateId spelled_out = network_.AddState();
    for (const Label& label : Same(kConsonants)) network_.AddArc(capital, label, spelled_out);
    network_.AddArc(capital, {{kHardR}, u"r"}, spelled_out);
    inflector_.AddEndings(spelled_out, paradigm, Joint::vowel);
  }

  const Grammar& grammar_;
  Network network_;
  Inflector inflector_;
};

}  // namespace

Network GuessingNetwork(const Grammar& grammar) { return Guesser(grammar).Build(); }

}  // namespace sample_lexicon
