#pragma once

#include <gmock/gmock.h>

#include "engine/lexicons.h"
#include "engine/token_record.h"
#include "tests/support/networks.h"

namespace test {

using Words = std::vector<std::string>;

// A path of a network, in Windows-1252. A word alone is its own analysis.
struct Entry {
  Entry(const char* word) : Entry(word, word) {}
  Entry(std::string_view word, std::string_view analysis)
      : labels(netwriter::Pair(platform::from_windows_1252(analysis), platform::from_windows_1252(word))) {}

  netwriter::Labels labels;
};
using Entries = std::vector<Entry>;

// Unloads whatever a test has loaded.
class EngineTest : public testing::Test {
 protected:
  ~EngineTest() override { UnloadLexicons(); }

  // Returns the path of the file.
  std::string Write(const char* name, const Entries& entries) const {
    Paths paths;
    for (const Entry& entry : entries) paths.push_back(entry.labels);
    return Windows1252(folder.Write(name, NetworkFile(paths)));
  }

  void Load(const Entries& main, const Entries& b = {}, const Entries& a = {}) const {
    ASSERT_EQ(LoadLexicons(Write("main", main).c_str(), Write("b", b).c_str(), Write("a", a).c_str()),
              LoadResult::kLoaded);
  }

  static Words KeysOf(const Speller* speller) {
    Words keys;
    const auto keep = [](const char* key, void* list) {
      static_cast<Words*>(list)->push_back(key);
      return true;
    };
    ForEachUserKey(speller, keep, &keys);
    return keys;
  }

  const TempFolder folder;
};

// A token and the records that receive what is found for it.
class Records {
 public:
  explicit Records(std::size_t receiving) {
    while (tokens.size() <= receiving) tokens.push_back(owners_.emplace_back(NewTokenRecord(256)).get());
  }

  Words Texts(int count) const {
    Words texts;
    for (int i = 1; i <= count; ++i) texts.push_back(tokens.at(i)->text);
    return texts;
  }

  std::vector<TokenRecord*> tokens;

 private:
  std::vector<OwnedToken> owners_;
};

}  // namespace test
