// Times the library through its exports. A wrong answer ends the program, so that it is never timed as a fast
// one.

#include <benchmark/benchmark.h>
#include <tzelko2/speller.h>

#include <string>
#include <vector>

#include "bench/host.h"

namespace bench {
namespace {

using netwriter::Form;

// One word for each iteration.
template <class IsRight>
void TimeWords(benchmark::State& state, Form form, const Words& words, IsRight is_right) {
  Session session(TheLanguage().MainLexicon(form));
  auto word = words.begin();
  for ([[maybe_unused]] auto iteration : state) {
    Require(is_right(session, *word), "a wrong answer");
    if (++word == words.end()) word = words.begin();
  }
}

// What every call pays for its turn: SpellerVersion takes the mutex and gives it back, and only fills a small
// record in between.
void TurnAlone(benchmark::State& state) {
  for ([[maybe_unused]] auto iteration : state) Require(AnswersVersion(), "a wrong version");
}

// A session's whole life, unloading included.
void Load(benchmark::State& state, Form form) {
  const std::filesystem::path lexicon = TheLanguage().MainLexicon(form);
  for ([[maybe_unused]] auto iteration : state) const Session session(lexicon);
}

void CheckCorrect(benchmark::State& state, Form form) {
  TimeWords(state, form, TheLanguage().correct_words(), [](Session& session, std::u16string_view word) {
    return session.Check(SPELLER_CMD_VERIFY, word).status == SPELLER_STATUS_NO_ERRORS;
  });
}

// A page of correct words for each iteration, as a host checks a document.
void CheckRunningText(benchmark::State& state, Form form) {
  constexpr std::size_t kWordsOnPage = 1000;
  const Words& words = TheLanguage().correct_words();
  std::vector<std::u16string> pages(words.size() / kWordsOnPage);
  for (std::size_t i = 0; i < pages.size() * kWordsOnPage; ++i) pages[i / kWordsOnPage] += words[i] + u' ';

  TimeWords(state, form, pages, [](Session& session, std::u16string_view page) {
    while (!page.empty()) {
      const CheckStatusRecord result = session.Check(SPELLER_CMD_VERIFY, page);
      if (result.status != SPELLER_STATUS_NO_ERRORS) return false;
      page.remove_prefix(result.processed_length);
    }
    return true;
  });
  state.counters["per_word"] = {kWordsOnPage,
                                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert};
}

void CheckMisspelled(benchmark::State& state, Form form) {
  TimeWords(state, form, TheLanguage().misspelled_words(), [](Session& session, std::u16string_view word) {
    return session.Check(SPELLER_CMD_VERIFY, word).status == SPELLER_STATUS_UNKNOWN_WORD;
  });
}

void Suggest(benchmark::State& state, Form form) {
  TimeWords(state, form, TheLanguage().misspelled_words(), [](Session& session, std::u16string_view word) {
    return session.Check(SPELLER_CMD_SUGGEST, word).item_count > 0;
  });
}

BENCHMARK(TurnAlone);
BENCHMARK_CAPTURE(Load, standard, Form::standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, compacted, Form::compacted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CheckRunningText, standard, Form::standard)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CheckRunningText, compacted, Form::compacted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CheckCorrect, standard, Form::standard);
BENCHMARK_CAPTURE(CheckCorrect, compacted, Form::compacted);
BENCHMARK_CAPTURE(CheckMisspelled, standard, Form::standard);
BENCHMARK_CAPTURE(CheckMisspelled, compacted, Form::compacted);
BENCHMARK_CAPTURE(Suggest, standard, Form::standard)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Suggest, compacted, Form::compacted)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
