// Drives the built library as a host does: by loading it and calling its exports.

#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "include/tzelko2/speller.h"
#include "tests/support/files.h"
#include "tests/support/module.h"

namespace test {

// A private copy of the library that lies beside this program, loaded from a folder of its own. It shares no
// state with any other copy. Throws when it cannot be loaded or lacks an export.
class Library {
 public:
  const TempFolder folder;

 private:
  struct Unload {
    void operator()(void* module) const { UnloadModule(module); }
  };

  void* LoadCopy() const;
  ModuleFunction Find(const char* name) const;

  const std::unique_ptr<void, Unload> module_{LoadCopy()};

 public:
#define TZELKO2_EXPORT(name) decltype(&::name) const name = reinterpret_cast<decltype(&::name)>(Find(#name))
  TZELKO2_EXPORT(SpellerVersion);
  TZELKO2_EXPORT(SpellerInit);
  TZELKO2_EXPORT(SpellerTerminate);
  TZELKO2_EXPORT(SpellerSetOptions);
  TZELKO2_EXPORT(SpellerGetOptions);
  TZELKO2_EXPORT(SpellerOpenLex);
  TZELKO2_EXPORT(SpellerCloseLex);
  TZELKO2_EXPORT(SpellerCheck);
  TZELKO2_EXPORT(SpellerBuiltinUdr);
  TZELKO2_EXPORT(SpellerAddUdr);
  TZELKO2_EXPORT(SpellerAddChangeUdr);
  TZELKO2_EXPORT(SpellerDelUdr);
  TZELKO2_EXPORT(SpellerClearUdr);
  TZELKO2_EXPORT(SpellerGetSizeUdr);
  TZELKO2_EXPORT(SpellerGetListUdr);
#undef TZELKO2_EXPORT
};

using Words = std::vector<std::u16string>;

// The strings of a list that an empty one ends.
Words SplitList(const SpellerChar* list);

struct Opened {
  SpellerError error;
  LexiconHandle handle;
  bool read_only;
};

struct Checked {
  SpellerError error;
  SpellerStatus status;
  std::size_t error_start;
  std::size_t error_length;
  std::size_t resume_at;  // The processed start plus the processed length.
  Words suggestions;
};

// A session that closes what it has opened and ends with the object.
class Session {
 public:
  explicit Session(const Library& library);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // What is opened joins `lexicons`, unless it is an exclusion list.
  Opened Open(const std::filesystem::path& path, std::uint32_t type, bool create = false,
              std::uint16_t language = SPELLER_LANGUAGE_BASQUE);
  SpellerError Close(LexiconHandle lexicon);

  // Each works on the text from `start` to its end.
  Checked Check(std::uint32_t command, std::u16string_view text, std::size_t start = 0,
                std::uint32_t state = SPELLER_STATE_NEW) const;
  Checked Verify(std::u16string_view text, std::size_t start = 0,
                 std::uint32_t state = SPELLER_STATE_NEW) const {
    return Check(SPELLER_CMD_VERIFY, text, start, state);
  }

  bool Accepts(std::u16string_view text) const;
  Words Suggest(std::u16string_view word) const { return Check(SPELLER_CMD_SUGGEST, word).suggestions; }
  // Every string of a word list, or as many as the largest buffer of a check would hold.
  Words List(LexiconHandle lexicon, std::uint32_t start = 0) const;

  SpellerId id = 0;
  std::vector<LexiconHandle> lexicons;  // Handed to every check.

 private:
  const Library& library_;
  std::vector<LexiconHandle> open_;
};

}  // namespace test
