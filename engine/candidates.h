// The two sources of suggestions, and the receivers that keep what they find. Words are in the lexicon
// notation. No receiver keeps an empty candidate or one it has already, and none asks for a stop.

#pragma once

#include <bitset>

#include "engine/spellers.h"

struct Suggestion {
  // The better one comes first.
  bool operator<(const Suggestion& other) const { return score > other.score; }
  bool operator==(const Suggestion& other) const { return word == other.word; }

  std::string word;
  std::uint32_t score = 0;
};
using Suggestions = std::vector<Suggestion>;

// Has network 'a' analyse a word as a known misspelling, and the main network generate the right forms.
struct CommonErrorSearch {
  static constexpr std::uint32_t kWeight = 0x0FFFFFFF;

  // Returns false when there are not two networks to work with.
  bool Run(const std::string& word, Morva::DamerauCallback& receiver) const;
  // Both append, and return whether they did. An analysis "head_tail" is two words that were run together.
  bool Analyse(const std::string& word, std::vector<std::string>& analyses) const;
  bool ExpandAnalysis(std::string_view analysis, std::vector<std::string>& forms) const;

  XFFstStrategyApply* generating;
  XFFstStrategyApply* analysing;
};

namespace Morva {

// Keeps each candidate with its weight, but no capitalised form of one that it has.
class SaveCommonErrorSuggestions final : public DamerauCallback {
 public:
  bool OnCandidate(const std::string& word, const std::string& candidate, std::uint32_t weight) override;

  Suggestions suggestions;
};

}  // namespace Morva

// Keeps the candidates that some speller accepts, scored by their trigrams. With `capital`, it is enough that
// one is accepted with a capital initial.
class SaveCorrectSuggestionsMultiSpeller final : public Morva::DamerauCallback {
 public:
  SaveCorrectSuggestionsMultiSpeller(SpellerList spellers, Suggestions& suggestions, bool capital)
      : spellers_(spellers), suggestions_(suggestions), capital_(capital) {}

  bool OnCandidate(const std::string& word, const std::string& candidate, std::uint32_t weight) override;

 private:
  // How far each speller can take a word, which is all of it for most of them, and which bytes it can take
  // after each beginning of the word that it can take.
  struct Reach {
    struct OfSpeller {
      std::size_t length = 0;                     // AcceptableLength.
      std::vector<std::bitset<256>> bytes_after;  // By the length of the beginning, once asked.
      std::vector<bool> asked;
    };

    std::string word;
    std::vector<OfSpeller> spellers;
  };

  bool MayBeAccepted(std::size_t speller, const std::string& candidate, std::size_t kept, Reach& reach) const;

  bool IsAccepted(const std::string& word, const std::string& candidate, Reach& reach);

  SpellerList spellers_;
  Suggestions& suggestions_;
  bool capital_;
  Reach plain_;
  Reach capitalised_;
};

// The same for one speller.
class SaveCorrectSuggestions final : public Morva::DamerauCallback {
 public:
  SaveCorrectSuggestions(const Speller& speller, bool capital)
      : speller_(&speller), receiver_({&speller_, 1}, suggestions, capital) {}

  bool OnCandidate(const std::string& word, const std::string& candidate, std::uint32_t weight) override;

  Suggestions suggestions;

 private:
  const Speller* speller_;
  SaveCorrectSuggestionsMultiSpeller receiver_;
};

// Writes a tab and each candidate on a line of the standard output.
class PrintCandidate final : public Morva::DamerauCallback {
 public:
  bool OnCandidate(const std::string& word, const std::string& candidate, std::uint32_t weight) override;
};
