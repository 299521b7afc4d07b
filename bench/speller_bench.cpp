// Times the library through its exports. A wrong answer ends the program, so that it is never timed as a fast
// one.

#include <benchmark/benchmark.h>
#include <tzelko2/speller.h>

#include <cstdio>
#include <cstdlib>

#include "bench/language.h"

namespace bench {
namespace {

using netwriter::Form;

constexpr std::size_t kStemCount = 60'000;

const Language& TheLanguage() {
  static const Language language(kStemCount);
  return language;
}

void Require(bool condition, const char* problem) {
  if (condition) return;
  std::fprintf(stderr, "tzelko2_bench: %s\n", problem);
  std::exit(EXIT_FAILURE);
}

class Session {
 public:
  explicit Session(const std::filesystem::path& lexicon) {
    const SpellerInitRecord init{SPELLER_API_VERSION};
    const std::u16string path = lexicon.u16string();
    const LexOpenRecord open{path.c_str(), false, SPELLER_LEXICON_MAIN, SPELLER_LANGUAGE_BASQUE};
    Require(SpellerInit(&id_, &init) == SPELLER_OK && SpellerOpenLex(id_, &open, &lexicon_) == SPELLER_OK,
            "cannot load the lexicon");
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    SpellerCloseLex(id_, lexicon_.handle, 0);
    SpellerTerminate(id_, 0);
  }

  CheckStatusRecord Check(std::uint32_t command, std::u16string_view word) {
    const auto length = static_cast<std::int32_t>(word.size());
    const CheckInputRecord input{.text = word.data(),
                                 .lexicons = &lexicon_.handle,
                                 .text_length = length,
                                 .lexicon_count = 1,
                                 .range_length = length};
    CheckStatusRecord result{.buffer = buffer_,
                             .items = items_,
                             .items_available = SPELLER_MAX_SUGGESTIONS,
                             .buffer_available = SPELLER_SUGGESTION_BUFFER_SIZE};
    Require(SpellerCheck(id_, command, &input, &result) == SPELLER_OK, "a check failed");
    return result;
  }

 private:
  SpellerId id_ = 0;
  LexInfoRecord lexicon_{};
  SpellerChar buffer_[SPELLER_SUGGESTION_BUFFER_SIZE] = {};
  SuggestionItem items_[SPELLER_MAX_SUGGESTIONS] = {};
};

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
