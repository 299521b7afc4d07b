/*
 * Gives the benchmarks one shared language and wraps the speller's calls in a session that opens a
 * lexicon when made and closes it when destroyed. Loading and checking pass their status to
 * Require, so a case never gets the result of a failed call.
 */
#include "bench/host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {
namespace {

constexpr std::size_t kStemCount = 60'000;

bool ends_at_once = false;

}  // namespace

const Language& TheLanguage() {
  static const Language language(kStemCount);
  return language;
}

void Require(bool condition, const char* problem) {
  if (condition) return;
  std::fprintf(stderr, "tzelko2_bench: %s\n", problem);
  if (ends_at_once) std::_Exit(EXIT_FAILURE);
  std::exit(EXIT_FAILURE);
}

void EndAtOnceOnFailure() { ends_at_once = true; }

bool AnswersVersion() {
  SpellerVersionRecord version{};
  return SpellerVersion(&version) == SPELLER_OK && version.api_version == SPELLER_API_VERSION;
}

Session::Session(const std::filesystem::path& lexicon) {
  const SpellerInitRecord init{SPELLER_API_VERSION};
  // Kept in a variable because the record below only points at its characters, which must last
  // until the lexicon is open.
  const std::u16string path = lexicon.u16string();
  const LexOpenRecord open{path.c_str(), false, SPELLER_LEXICON_MAIN, SPELLER_LANGUAGE_BASQUE};
  Require(SpellerInit(&id_, &init) == SPELLER_OK && SpellerOpenLex(id_, &open, &lexicon_) == SPELLER_OK,
          "cannot load the lexicon");
}

Session::~Session() {
  // The lexicon was opened under id_, so it is closed before that id is ended.
  SpellerCloseLex(id_, lexicon_.handle, 0);
  SpellerTerminate(id_, 0);
}

// The record returned points into this session's own buffers, which the next check is handed
// again, so read its suggestions before that.
CheckStatusRecord Session::Check(std::uint32_t command, std::u16string_view text, std::uint32_t state,
                                 std::int32_t start) {
  const auto length = static_cast<std::int32_t>(text.size());
  // The text is passed whole and the range marks the part to check: 10 units with a start of 4
  // give a range_length of 6.
  const CheckInputRecord input{.text = text.data(),
                               .lexicons = &lexicon_.handle,
                               .text_length = length,
                               .lexicon_count = 1,
                               .state = state,
                               .range_start = start,
                               .range_length = length - start};
  CheckStatusRecord result{.buffer = buffer_,
                           .items = items_,
                           .items_available = SPELLER_MAX_SUGGESTIONS,
                           .buffer_available = SPELLER_SUGGESTION_BUFFER_SIZE};
  Require(SpellerCheck(id_, command, &input, &result) == SPELLER_OK, "a check failed");
  return result;
}

}  // namespace bench
