#include "engine/verifiers.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/file.h"

namespace {

constexpr std::string_view kCompoundJoint = "+-+";

bool IsKeyEnd(char c) { return c == '/' || c == '+'; }

std::string_view LeadingKey(std::string_view analysis) {
  return {analysis.begin(), std::ranges::find_if(analysis, IsKeyEnd)};
}

}  // namespace

int SplitAnalysisKeys(std::string_view analysis, std::string_view& first, std::string_view& second) {
  first = LeadingKey(analysis);
  analysis.remove_prefix(first.size());
  if (!analysis.starts_with(kCompoundJoint)) return 1;
  second = LeadingKey(analysis.substr(kCompoundJoint.size()));
  return 2;
}

namespace Morva {

bool Verifier::Check(std::string_view word) const { return CountFstResults(strategy(), word) > 0; }

std::size_t Verifier::AcceptableLength(std::string_view text) const {
  return FstReadableLength(strategy(), text);
}

void Verifier::AcceptableBytesAfter(std::string_view beginning, std::bitset<256>& bytes) const {
  FstBytesAfter(strategy(), beginning, bytes);
}

bool Verifier::Analyse(std::vector<std::string>& analyses, std::string_view word) const {
  return AnalyseDirect(analyses, word);
}

bool Verifier::AnalyseDirect(std::vector<std::string>& analyses, std::string_view word) const {
  CollectFstResultsUp(strategy(), analyses, word);
  return !analyses.empty();
}

VerifierUserLexicon::VerifierUserLexicon(std::string_view file_name, std::weak_ptr<const Verifier> linked,
                                         bool writable)
    : Verifier(NetworkB()), linked_(std::move(linked)) {
  if (file_name.empty()) return;
  const std::u16string path = platform::from_windows_1252(file_name);
  if (writable && platform::file_access(path) != platform::Access::write) return;
  const std::string text = platform::read_file(path).value_or("");
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    Insert(line);
    start = end + 1;
  }
}

bool VerifierUserLexicon::Check(std::string_view word) const {
  const auto accepts = [this](std::string_view analysis) {
    std::string_view first;
    std::string_view second;
    return SplitAnalysisKeys(analysis, first, second) == 1 ? keys_.contains(first)
                                                           : AcceptsCompound(first, second);
  };
  // Without memory for the tree the search only takes longer.
  const KeyTree* tree = nullptr;
  try {
    tree = &Tree();
  } catch (const std::bad_alloc&) {
    return AnyFstResult(strategy(), word, accepts);
  }
  const std::shared_ptr linked = linked_.lock();
  return AnyFstResult(strategy(), word, accepts, [&](std::string_view beginning, PrefixMark& mark) {
    return JudgeBeginning(*tree, beginning, mark, linked.get());
  });
}

// Network 'b' offers many analyses of a word, and few begin with a key of the set, so the search is told
// which beginnings can still lead to an accepted one. It is exact: a beginning fails only when every
// analysis that begins so fails the test above, and whether that test passes is all that the caller sees,
// since the analyses that it skips are those for which it only looks in the set.
// - Before the first '/' or '+', the beginning is the start of the first key. A single key is accepted
//   only when it is in the set, and so is the joined key of two of different types; so some key must begin
//   so. Only compounds of common nouns, or of adjectives, may stand on keys that the linked verifier knows,
//   and those begin with their type, '3' or '4', and with a beginning of a word that it accepts.
// - After the first key, "+-+" makes a compound, which is left to the test; anything else a single key.
PrefixVerdict VerifierUserLexicon::JudgeBeginning(const KeyTree& tree, std::string_view beginning,
                                                  PrefixMark& mark, const Verifier* linked) {
  // The place is the node of the bytes judged before, or none when no key begins so.
  const auto end = std::find_if(beginning.begin() + mark.judged, beginning.end(), IsKeyEnd);
  for (auto byte = beginning.begin() + mark.judged; byte != end && mark.place != KeyTree::kNone; ++byte)
    mark.place = tree.Step(mark.place, *byte);
  mark.judged = end - beginning.begin();
  if (end == beginning.end()) {
    if (mark.place != KeyTree::kNone) return PrefixVerdict::kMayPass;
    // The linked verifier is asked once the set has no key to offer, and what it rules out stays so.
    mark.ruled_out = mark.ruled_out || !linked ||
                     !(beginning.empty() || beginning[0] == DigitOf(WordType::kCommonNoun) ||
                       beginning[0] == DigitOf(WordType::kAdjective)) ||
                     linked->AcceptableLength(beginning) < beginning.size();
    return mark.ruled_out ? PrefixVerdict::kFails : PrefixVerdict::kMayPass;
  }
  const std::string_view after(end, beginning.end());
  if (after.starts_with(kCompoundJoint)) return PrefixVerdict::kMayPassWhateverFollows;
  if (kCompoundJoint.starts_with(after)) return PrefixVerdict::kMayPass;
  return mark.place != KeyTree::kNone && tree.is_key[mark.place] ? PrefixVerdict::kMayPassWhateverFollows
                                                                 : PrefixVerdict::kFails;
}

std::size_t VerifierUserLexicon::KeyTree::Step(std::size_t node, char byte) const {
  for (const auto& [label, next] : below[node]) {
    if (label == byte) return next;
  }
  return kNone;
}

const VerifierUserLexicon::KeyTree& VerifierUserLexicon::Tree() const {
  if (!tree_.below.empty()) return tree_;
  // Built aside, so that running out of memory leaves no part of a tree.
  KeyTree tree{.below = {{}}, .is_key = {false}};
  for (const std::string& key : keys_) {
    std::size_t node = 0;
    for (const char byte : key) {
      std::size_t next = tree.Step(node, byte);
      if (next == KeyTree::kNone) {
        next = tree.below.size();
        tree.below.emplace_back();
        tree.is_key.push_back(false);
        tree.below[node].emplace_back(byte, next);
      }
      node = next;
    }
    tree.is_key[node] = true;
  }
  tree_ = std::move(tree);
  return tree_;
}

bool VerifierUserLexicon::Erase(std::string_view key) {
  const auto place = keys_.find(key);
  if (place == keys_.end()) return false;
  keys_.erase(place);
  return Changed(true);
}

bool VerifierUserLexicon::Save(std::string_view file_name) const {
  std::string text;
  for (const std::string& key : keys_) text += key + "\r\n";
  const std::u16string path = platform::from_windows_1252(file_name);
  if (!platform::file_exists(path)) return platform::create_file(path, text);
  return platform::file_access(path) == platform::Access::write && platform::replace_file(path, text);
}

bool VerifierUserLexicon::AcceptsCompound(std::string_view first, std::string_view second) const {
  const auto is = [](std::string_view key, WordType type) { return key.starts_with(DigitOf(type)); };
  if (is(first, WordType::kCommonNoun) &&
      (is(second, WordType::kCommonNoun) || is(second, WordType::kVerb))) {
    return first != second && IsKnown(first) && IsKnown(second);
  }
  if (first.substr(0, 1) != second.substr(0, 1))
    return keys_.contains(std::string(first) + '-' + std::string(second));
  return is(first, WordType::kAdjective) && first == second && IsKnown(first);
}

bool VerifierUserLexicon::IsKnown(std::string_view key) const {
  const std::shared_ptr linked = linked_.lock();
  return (linked && linked->Check(key)) || keys_.contains(key);
}

}  // namespace Morva
