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
  const auto divisor = static_cast<std::uint32_t>(2 * candidate.size() - word.size() - 2);
  return CandidateTrigramScore(candidate) * weight / std::max<std::uint32_t>(divisor, 1) + 1;
}

}  // namespace

bool CommonErrorSearch::Run(const std::string& word, Morva::DamerauCallback& receiver) const {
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
  const std::string_view plain =
      std::string_view(candidate).substr(candidate.starts_with(kCapitalMark) ? 1 : 0);
  if (!plain.empty() && !Holds(suggestions, candidate) && !Holds(suggestions, plain)) {
    suggestions.push_back({candidate, weight});
  }
  return true;
}

bool SaveCorrectSuggestionsMultiSpeller::OnCandidate(const std::string& word, const std::string& candidate,
                                                     std::uint32_t weight) {
  const bool accepted =
      !candidate.empty() && (IsWordAccepted(spellers_, candidate) ||
                             (capital_ && IsWordAccepted(spellers_, kCapitalMark + candidate)));
  if (accepted && !Holds(suggestions_, candidate)) {
    if (const std::uint32_t score = ScoreOf(word, candidate, weight))
      suggestions_.push_back({candidate, score});
  }
  return true;
}

bool SaveCorrectSuggestions::OnCandidate(const std::string& word, const std::string& candidate,
                                         std::uint32_t weight) {
  return SaveCorrectSuggestionsMultiSpeller({&speller_, 1}, suggestions, capital_)
      .OnCandidate(word, candidate, weight);
}

bool PrintCandidate::OnCandidate(const std::string&, const std::string& candidate, std::uint32_t) {
  std::printf("\t%s\n", candidate.c_str());
  return true;
}
