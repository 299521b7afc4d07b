/*
 * Gathers suggestions for a misspelled word along two routes. CommonErrorSearch turns the word
 * into analyses with one network and those into forms with the other, and hands each form to a
 * receiver at one fixed weight. The speller-based receivers take candidates one by one, ask the
 * spellers about them, score those accepted and append them to a list. What each speller can take
 * of the current word is remembered between calls, so candidates for one word are cheapest when
 * they come in a row.
 */
#include "engine/candidates.h"

#include <algorithm>
#include <cstdio>

#include "engine/notation.h"
#include "engine/trigrams.h"

namespace {

bool Holds(const Suggestions& suggestions, std::string_view word) {
  return std::ranges::count(suggestions, word, &Suggestion::word) > 0;
}

// The arithmetic wraps on purpose: a candidate that is much shorter than the word gets a huge divisor.
std::uint32_t ScoreOf(const std::string& word, const std::string& candidate, std::uint32_t weight) {
  // For a word of 5 bytes, a candidate of 6 gives 12 - 5 - 2 = 5 and one of 4 gives 1, but one of
  // 3 gives -1, which wraps. A word of 4 with a candidate of 3 gives 0, which max raises to 1 to
  // avoid dividing by zero.
  const auto divisor = static_cast<std::uint32_t>(2 * candidate.size() - word.size() - 2);
  return CandidateTrigramScore(candidate) * weight / std::max<std::uint32_t>(divisor, 1) + 1;
}

}  // namespace

bool CommonErrorSearch::Run(const std::string& word, Morva::DamerauCallback& receiver) const {
  // One network in both roles is refused just as a missing one is. Past this point the result is
  // true even when no form is found.
  if (!generating || !analysing || generating == analysing) return false;
  std::vector<std::string> analyses;
  std::vector<std::string> forms;
  Analyse(word, analyses);
  for (const std::string& analysis : analyses) ExpandAnalysis(analysis, forms);
  for (const std::string& form : forms) receiver.OnCandidate(word, form, kWeight);
  return true;
}

bool CommonErrorSearch::Analyse(const std::string& word, std::vector<std::string>& analyses) const {
  return CollectFstResultsUp(analysing, analyses, word) > 0;
}

bool CommonErrorSearch::ExpandAnalysis(std::string_view analysis, std::vector<std::string>& forms) const {
  const std::size_t joint = analysis.find('_');
  if (joint == std::string_view::npos) return CollectFstResultsDown(generating, forms, analysis) > 0;

  // Only the tail is generated; the head is kept as written. If the tail has the forms x and y,
  // "a_b" gives "a x" and "a y". A tail without forms stands for itself when it is all small
  // letters.
  const std::string_view tail = analysis.substr(joint + 1);
  std::vector<std::string> tails;
  if (CollectFstResultsDown(generating, tails, tail) == 0 && std::ranges::all_of(tail, IsSmallLetter)) {
    tails.emplace_back(tail);
  }
  for (const std::string& form : tails) forms.push_back(std::string(analysis.substr(0, joint)) + ' ' + form);
  return !tails.empty();
}

bool Morva::SaveCommonErrorSuggestions::OnCandidate(const std::string&, const std::string& candidate,
                                                    std::uint32_t weight) {
  // The order of arrival matters: a capitalised form is dropped when its plain form is held, but a
  // plain form that comes second is still added.
  const std::string_view plain =
      std::string_view(candidate).substr(candidate.starts_with(kCapitalMark) ? 1 : 0);
  if (!plain.empty() && !Holds(suggestions, candidate) && !Holds(suggestions, plain)) {
    suggestions.push_back({candidate, weight});
  }
  return true;
}

bool SaveCorrectSuggestionsMultiSpeller::OnCandidate(const std::string& word, const std::string& candidate,
                                                     std::uint32_t weight) {
  // The capital form is tried only when the plain one is refused. It has its own Reach because the
  // added mark makes another word, and sharing one would rebuild it at each switch. The candidate
  // is kept without the added mark.
  const bool accepted =
      !candidate.empty() &&
      (IsAccepted(word, candidate, plain_) ||
       (capital_ && IsAccepted(kCapitalMark + word, kCapitalMark + candidate, capitalised_)));
  if (accepted && !Holds(suggestions_, candidate)) {
    if (const std::uint32_t score = ScoreOf(word, candidate, weight))
      suggestions_.push_back({candidate, score});
  }
  return true;
}

// Most candidates are edits of the word after the place where it took a wrong turn, and none of those can be
// accepted by a speller that cannot take the word so far: a candidate is not asked of a speller when it keeps
// more of the word than the speller can take, nor when the speller cannot take the byte that comes after what
// it keeps.
bool SaveCorrectSuggestionsMultiSpeller::IsAccepted(const std::string& word, const std::string& candidate,
                                                    Reach& reach) {
  // Entries follow the order of spellers_, so that one index serves both lists below.
  if (reach.spellers.empty() || reach.word != word) {
    reach.word = word;
    reach.spellers.clear();
    for (const Speller* speller : spellers_)
      reach.spellers.push_back({.length = speller->verifier->AcceptableLength(word)});
  }
  const auto kept = static_cast<std::size_t>(std::ranges::mismatch(word, candidate).in1 - word.begin());
  for (std::size_t i = 0; i < spellers_.size(); ++i) {
    if (MayBeAccepted(i, candidate, kept, reach) && IsWordAccepted(*spellers_[i], candidate)) return true;
  }
  return false;
}

bool SaveCorrectSuggestionsMultiSpeller::MayBeAccepted(std::size_t speller, const std::string& candidate,
                                                       std::size_t kept, Reach& reach) const {
  Reach::OfSpeller& of = reach.spellers[speller];
  // If a speller can take 2 bytes of "abcd", then "abcx" keeps 3 and is refused here, while "abxd"
  // keeps 2 and depends on whether x may follow "ab".
  if (kept > of.length) return false;
  // This also guards the index below: a candidate that is wholly a beginning of the word has no
  // byte at kept.
  if (kept == candidate.size() || of.length == reach.word.size()) return true;
  if (of.asked.empty()) {
    of.bytes_after.resize(of.length + 1);
    of.asked.resize(of.length + 1);
  }
  if (!of.asked[kept]) {
    spellers_[speller]->verifier->AcceptableBytesAfter(std::string_view(reach.word).substr(0, kept),
                                                       of.bytes_after[kept]);
    of.asked[kept] = true;
  }
  // Without the cast, a byte above 0x7F would be a negative index where char is signed.
  return of.bytes_after[kept][static_cast<unsigned char>(candidate[kept])];
}

bool SaveCorrectSuggestions::OnCandidate(const std::string& word, const std::string& candidate,
                                         std::uint32_t weight) {
  return receiver_.OnCandidate(word, candidate, weight);
}

bool PrintCandidate::OnCandidate(const std::string&, const std::string& candidate, std::uint32_t) {
  std::printf("\t%s\n", candidate.c_str());
  return true;
}
