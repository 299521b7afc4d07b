// A paradigm is written out once for each kind of joint, with the sound changes already made, and all stems
// of that kind lead to it. Tags come after the letters that they stand for, so that a word is looked up along
// a tree and no ending is tried in vain.

#include "tools/sample_lexicon/inflector.h"

namespace sample_lexicon {
namespace {

using netwriter::kEpsilon;
using netwriter::Pair;
using netwriter::StateId;

bool IsVowel(char16_t letter) { return TextView(u"aeiou").find(letter) != TextView::npos; }

bool RemovePrefix(TextView& text, TextView prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

Joint JointOf(TextView stem) {
  if (stem.ends_with(u'a')) return Joint::a;
  if (stem.ends_with(kHardR)) return Joint::hard_r;
  if (stem.ends_with(u'n') || stem.ends_with(u'l')) return Joint::n_or_l;
  return !stem.empty() && IsVowel(stem.back()) ? Joint::vowel : Joint::consonant;
}

// The part of a stem that no ending changes.
Text FixedPart(TextView stem) {
  Text fixed(stem);
  if (fixed.ends_with(kHardR)) fixed.back() = u'r';
  if (JointOf(stem) == Joint::a) fixed.pop_back();
  return fixed;
}

// What follows the fixed part of a stem.
Text Spell(TextView pattern, Joint joint) {
  const bool after_vowel = joint == Joint::vowel || joint == Joint::a;
  const bool voiced = joint == Joint::n_or_l;
  Text letters;
  if (!RemovePrefix(pattern, u"~") && joint == Joint::a) letters += u'a';
  if (RemovePrefix(pattern, u"(e)") && !after_vowel) letters += u'e';
  if (RemovePrefix(pattern, u"(r)") && after_vowel) letters += u'r';
  if (RemovePrefix(pattern, u"K")) letters += voiced ? u'g' : u'k';
  if (RemovePrefix(pattern, u"T")) letters += voiced ? u'd' : u't';
  letters += pattern;
  const bool doubles = joint == Joint::hard_r && !letters.empty() && IsVowel(letters.front());
  return doubles ? u'r' + letters : letters;
}

netwriter::Label Tag(const Text& name) { return {u'+' + name, kEpsilon}; }

}  // namespace

void Inflector::AddAllWords() {
  for (const auto& [lemma, word_class] : grammar_.words) {
    if (word_class == u"verb") {
      const VerbStems& stems = StemsOf(lemma);
      AddVerb(netwriter::kStart, lemma.substr(0, lemma.size() - stems.participle.size()), stems);
    } else {
      AddStem(netwriter::kStart, lemma, lemma, word_class);
    }
  }
}

void Inflector::AddVerb(StateId from, const Text& head, const VerbStems& stems) {
  const Text lemma = head + stems.participle;
  AddStem(from, lemma, lemma, u"participle");
  AddStem(from, lemma, head + stems.root, u"root");
  AddStem(from, lemma, head + stems.verbal_noun, u"verbal-noun");
}

void Inflector::AddStem(StateId from, TextView lemma, TextView stem, const Text& paradigm) {
  AddEndings(network_.AddPath(from, Pair(lemma, FixedPart(stem))), paradigm, JointOf(stem));
}

void Inflector::AddEndings(StateId from, const Text& paradigm, Joint joint) {
  network_.AddArc(from, Tag(paradigm), EndingsState(paradigm, joint));
}

const VerbStems& Inflector::StemsOf(const Text& participle) const {
  for (const VerbStems& stems : grammar_.verb_stems) {
    if (participle.ends_with(stems.participle)) return stems;
  }
  Fail("no stems for the verb", participle);
}

StateId Inflector::EndingsState(const Text& paradigm, Joint joint) {
  if (const auto known = endings_states_.find({paradigm, joint}); known != endings_states_.end()) {
    return known->second;
  }
  const auto endings = grammar_.paradigms.find(paradigm);
  if (endings == grammar_.paradigms.end()) Fail("unknown paradigm", paradigm);

  const StateId state = endings_states_[{paradigm, joint}] = network_.AddState();
  for (const auto& [tag, pattern, next] : endings->second) {
    // An ending that goes on is the stem of what follows it.
    const Text letters = Spell(pattern, joint);
    const StateId spelled = network_.AddPath(state, Pair(u"", next.empty() ? letters : FixedPart(letters)));
    const StateId rest = next.empty() ? network_.AddState(true) : EndingsState(next, JointOf(letters));
    network_.AddArc(spelled, Tag(tag), rest);
  }
  return state;
}

}  // namespace sample_lexicon
