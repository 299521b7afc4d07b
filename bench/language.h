// A made-up language of about the size and shape of a real lexicon. It is the same on every run and machine.

#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/netwriter/netwriter.h"

namespace bench {

using Words = std::vector<std::u16string>;

class Language {
 public:
  // Writes the three network files, in each form, to a temporary folder that goes with the object.
  explicit Language(std::size_t stem_count);
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;
  ~Language();

  std::filesystem::path MainLexicon(netwriter::Form form) const;

  // Both are in no order, so that neighbours share no states.
  const Words& correct_words() const { return correct_words_; }
  // Each has one letter changed.
  const Words& misspelled_words() const { return misspelled_words_; }

 private:
  std::filesystem::path folder_;
  Words correct_words_;
  Words misspelled_words_;
};

}  // namespace bench
