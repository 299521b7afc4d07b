/*
 * Offers a receiver the candidates one edit away from a word, building them in a single reused
 * string, with a weight for each kind of edit.
 */
#include "engine/edit_generator.h"

#include <utility>

void EditOperationGenerator::Generate(const std::string& word, Morva::DamerauCallback& receiver) const {
  std::string candidate;
  // Overwrites one byte, so the caller must first restore the rest of the candidate.
  const auto offer_each_letter_at = [&](std::size_t position, std::uint32_t weight) {
    for (const char letter : alphabet) {
      candidate[position] = letter;
      if (!receiver.OnCandidate(word, candidate, weight)) return false;
    }
    return true;
  };

  // Repeats are not filtered: for "ab", an a inserted at 0 or at 1 gives "aab" both times.
  for (std::size_t position = 0; position <= word.size(); ++position) {
    candidate.assign(word).insert(position, 1, ' ');
    if (!offer_each_letter_at(position, insertion_weight)) return;
  }
  for (std::size_t position = 0; position < word.size(); ++position) {
    candidate.assign(word).erase(position, 1);
    if (!receiver.OnCandidate(word, candidate, deletion_weight)) return;
  }
  // Substituting a letter by itself offers the word unchanged.
  for (std::size_t position = 0; position < word.size(); ++position) {
    candidate = word;
    if (!offer_each_letter_at(position, substitution_weight)) return;
  }
  for (std::size_t position = 1; position < word.size(); ++position) {
    candidate = word;
    std::swap(candidate[position - 1], candidate[position]);
    receiver.OnCandidate(word, candidate, transposition_weight);
  }
}
