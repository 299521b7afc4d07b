#include "engine/verifiers.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/file.h"

namespace {

constexpr std::string_view kCompoundJoint = "+-+";

std::string_view LeadingKey(std::string_view analysis) {
  return {analysis.begin(), std::ranges::find_if(analysis, [](char c) { return c == '/' || c == '+'; })};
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
  return AnyFstResult(strategy(), word, [this](std::string_view analysis) {
    std::string_view first;
    std::string_view second;
    return SplitAnalysisKeys(analysis, first, second) == 1 ? keys_.contains(first)
                                                           : AcceptsCompound(first, second);
  });
}

bool VerifierUserLexicon::Erase(std::string_view key) {
  const auto place = keys_.find(key);
  if (place == keys_.end()) return false;
  keys_.erase(place);
  return true;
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
