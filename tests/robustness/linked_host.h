// A host that calls the exports linked into this program. Unless a call says otherwise it allocates nothing,
// so that every allocation counted is the library's. The dialog always takes its first choice.

#pragma once

#include <tzelko2/speller.h>

#include <functional>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tools/netwriter/netwriter.h"

namespace test {

using WordSet = std::set<std::u16string>;

// The three networks, which know etxea, handia and da, and a dictionary that has a header and zizare.
struct Files {
  explicit Files(netwriter::Form form = netwriter::Form::compacted);

  void ResetDictionary() const;
  std::string DictionaryBytes() const { return ReadFile(dictionary); }
  // Read without the library's help. Allocates.
  WordSet WordsInDictionary() const;

  TempFolder folder;
  std::u16string lexicon;
  std::u16string dictionary;
};

struct LinkedHost {
  LinkedHost() = default;
  // Opens a session and both lexicons, and expects that to work.
  explicit LinkedHost(const Files& files);
  LinkedHost(const LinkedHost&) = delete;
  ~LinkedHost();

  SpellerError Init();
  SpellerError OpenMain(const Files& files) { return Open(files.lexicon, SPELLER_LEXICON_MAIN, lexicons[0]); }
  SpellerError OpenDictionary(const Files& files) {
    return Open(files.dictionary, SPELLER_LEXICON_USER, lexicons[1]);
  }
  SpellerError Open(const std::u16string& path, std::uint32_t type, LexiconHandle& handle) const;
  LexiconHandle dictionary() const { return lexicons[1]; }

  // Leaves its findings in `result`.
  SpellerError Check(std::uint32_t command, std::u16string_view text);
  bool Accepts(std::u16string_view text);
  // Allocates.
  WordSet ListedWords();

  SpellerId id = 0;
  LexiconHandle lexicons[2] = {};
  SpellerChar buffer[SPELLER_MAX_BUFFER_SIZE];
  SuggestionItem items[SPELLER_MAX_SUGGESTIONS];
  CheckStatusRecord result{.buffer = buffer,
                           .items = items,
                           .items_available = SPELLER_MAX_SUGGESTIONS,
                           .buffer_available = SPELLER_MAX_BUFFER_SIZE};
};

// The number of open descriptors, and of mappings of files.
std::size_t DescriptorCount();
std::size_t FileMappingCount();

// Lets go of the named mutex, the networks and every handle, as a process that has just loaded the library.
void ForgetLibraryState();

// Forks a process that ends with status 0 when the work returns true.
int StartChild(const std::function<bool()>& work);
// Gives the status as waitpid does.
int WaitFor(int child);

}  // namespace test
