// What every case does as a host would: the one made-up language, a session on its main lexicon, and the rule
// that a wrong answer ends the program, so that it is never timed as a fast one.

#pragma once

#include <tzelko2/speller.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "bench/language.h"

namespace bench {

// Made by the first case that asks for it, and removed as the program ends.
const Language& TheLanguage();

// Ends the program with the problem told, unless the condition holds.
void Require(bool condition, const char* problem);
// For a forked child: Require then ends the process at once, so that nothing of its parent's runs in it, such
// as the removal of the language's files.
void EndAtOnceOnFailure();

// SpellerVersion takes the turn, fills a small record and gives the turn back, and does nothing else.
bool AnswersVersion();

class Session {
 public:
  explicit Session(const std::filesystem::path& lexicon);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Works on the text from `start` to its end.
  CheckStatusRecord Check(std::uint32_t command, std::u16string_view text,
                          std::uint32_t state = SPELLER_STATE_NEW, std::int32_t start = 0);

 private:
  SpellerId id_ = 0;
  LexInfoRecord lexicon_{};
  SpellerChar buffer_[SPELLER_SUGGESTION_BUFFER_SIZE] = {};
  SuggestionItem items_[SPELLER_MAX_SUGGESTIONS] = {};
};

}  // namespace bench
