#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Morva {

// Receives the candidates for a misspelled word.
class DamerauCallback {
 public:
  // Returning false asks for no more.
  virtual bool OnCandidate(const std::string& word, const std::string& candidate, std::uint32_t weight) = 0;

 protected:
  ~DamerauCallback() = default;
};

}  // namespace Morva

// Makes every word that is one edit away from a word.
struct EditOperationGenerator {
  // Insertions, deletions, substitutions and transpositions, each from the start of the word to its end and
  // in the order of the alphabet. A request to stop is not heeded among the transpositions.
  void Generate(const std::string& word, Morva::DamerauCallback& receiver) const;

  std::string_view alphabet = " abcdefghijklmn8opqrstuvwxyz-";
  std::uint32_t transposition_weight = 100;
  std::uint32_t substitution_weight = 200;
  std::uint32_t deletion_weight = 100;
  std::uint32_t insertion_weight = 100;
};
