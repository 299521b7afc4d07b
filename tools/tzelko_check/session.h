// Every call that the program makes to the library.

#pragma once

#include <tzelko2/speller.h>

#include <string>
#include <string_view>
#include <vector>

// A failed call throws a std::runtime_error that says in words what is wrong, and with which file.
class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // What is opened takes part in every check.
  LexiconHandle Open(const std::u16string& path, std::uint32_t type, bool create = false);
  // Asks the user for the word's type. The path only names the dictionary in a message.
  void Add(LexiconHandle dictionary, const std::u16string& path, const std::u16string& word);

  // The words that need attention, as views into the text.
  std::vector<std::u16string_view> Verify(std::u16string_view text) const;
  std::vector<std::u16string> Suggest(std::u16string_view word) const;

 private:
  struct Answer {
    CheckStatusRecord record;
    SpellerChar buffer[SPELLER_SUGGESTION_BUFFER_SIZE];
    SuggestionItem items[SPELLER_MAX_SUGGESTIONS];
  };

  void Check(std::uint32_t command, std::u16string_view text, std::size_t start, Answer& answer) const;

  SpellerId id_ = 0;
  std::vector<LexiconHandle> lexicons_;
};
