// A verifier says whether a word, in the lexicon notation, is accepted. One whose network is gone accepts
// nothing.

#pragma once

#include <set>

#include "engine/networks.h"

// As the first byte of a user-lexicon key it is the digit of its number.
enum class WordType { kUnknown, kPlaceName, kPersonName, kCommonNoun, kAdjective, kVerb, kAcronym, kOther };

constexpr char DigitOf(WordType type) { return static_cast<char>('0' + static_cast<int>(type)); }
constexpr WordType TypeDigitToCode(char32_t digit) {
  return digit >= '1' && digit <= '7' ? static_cast<WordType>(digit - '0') : WordType::kUnknown;
}

// An analysis by network 'b' begins with a key, which ends at a '/' or a '+'. In a compound, "+-+" and a
// second key follow. Returns the number of keys. VerifierUserLexicon::JudgeBeginning mirrors this, and must
// change with it.
int SplitAnalysisKeys(std::string_view analysis, std::string_view& first, std::string_view& second);

namespace Morva {

class Verifier {
 public:
  explicit Verifier(BorrowedNetwork network) : network_(std::move(network)) {}
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;
  virtual ~Verifier() = default;

  virtual bool Check(std::string_view word) const;
  // How many bytes of the text, from the first, may begin an accepted word: fewer than all only when Check
  // is false for every word that begins with one more. It answers at the cost of a few words.
  virtual std::size_t AcceptableLength(std::string_view text) const;
  // Clears the bytes that follow the beginning in no accepted word, and sets the others.
  virtual void AcceptableBytesAfter(std::string_view beginning, std::bitset<256>& bytes) const;
  // Appends the word's analyses and returns whether the vector holds any.
  virtual bool Analyse(std::vector<std::string>& analyses, std::string_view word) const;
  bool AnalyseDirect(std::vector<std::string>& analyses, std::string_view word) const;

  bool HasNoNetwork() const { return strategy() == nullptr; }

 protected:
  XFFstStrategyApply* strategy() const { return network_.strategy(); }

 private:
  BorrowedNetwork network_;
};

class VerifierMainLexicon final : public Verifier {
 public:
  VerifierMainLexicon() : Verifier(MainNetwork()) {}
};

// Holds lemmas as keys, such as 19bilbo for the place name Bilbo, and accepts the words that network 'b'
// analyses into them. So a word that is added once is accepted in all its forms.
class VerifierUserLexicon final : public Verifier {
 public:
  using Keys = std::set<std::string, std::less<>>;

  // Reads a key from each line of the file, if one is named and it opens, for writing too when `writable`.
  // The linked verifier is asked about the parts of compounds.
  VerifierUserLexicon(std::string_view file_name, std::weak_ptr<const Verifier> linked, bool writable);

  bool Check(std::string_view word) const override;
  std::size_t AcceptableLength(std::string_view text) const override { return text.size(); }
  void AcceptableBytesAfter(std::string_view, std::bitset<256>& bytes) const override { bytes.set(); }

  const Keys& keys() const { return keys_; }
  // Both return whether the set changed.
  bool Insert(std::string_view key) { return Changed(keys_.emplace(key).second); }
  bool Erase(std::string_view key);

  // Writes a line for each key. Returns false, with the file as it was, when it cannot.
  bool Save(std::string_view file_name) const;

 private:
  // The keys as a tree of their bytes, for following a beginning byte by byte. Node 0 is the root.
  struct KeyTree {
    static constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t Step(std::size_t node, char byte) const;
    std::vector<std::vector<std::pair<char, std::size_t>>> below;  // Of each node.
    std::vector<bool> is_key;
  };

  bool Changed(bool changed) {
    if (changed) tree_ = {};
    return changed;
  }
  const KeyTree& Tree() const;
  // Mirrors SplitAnalysisKeys and AcceptsCompound, for the beginnings of analyses: each of the three must
  // change with the other two.
  static PrefixVerdict JudgeBeginning(const KeyTree& tree, std::string_view beginning, PrefixMark& mark,
                                      const Verifier* linked);
  // JudgeBeginning mirrors which compounds this lets stand on keys that the linked verifier knows: the two
  // change together.
  bool AcceptsCompound(std::string_view first, std::string_view second) const;
  bool IsKnown(std::string_view key) const;

  Keys keys_;
  mutable KeyTree tree_;  // Empty until needed, and again after each change.
  std::weak_ptr<const Verifier> linked_;
};

}  // namespace Morva
