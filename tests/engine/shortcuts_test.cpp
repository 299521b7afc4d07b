// Holds a user lexicon's search, cut short by its keys, to the search of all analyses that it bypasses, on
// random networks of both forms with flag diacritics and OTHER, random keys of every word type and random
// words, with and without a main lexicon.

#include <cstring>
#include <random>
#include <set>

#include "engine/spellers.h"
#include "engine/verifiers.h"
#include "tests/engine/engine_test.h"

namespace {

using netwriter::Label;
using netwriter::Labels;

// Analyses are built of these, so that keys, compounds and tags come up often.
Label RandomLabel(std::mt19937& random) {
  // Digits are word types, "+-+" joins the halves of a compound, and the single signs can form a
  // joint or an ending by chance. @P.A.x@ sets flag A to x, and @R.A.x@ lets a path through only
  // if A is x.
  const char16_t* const upper[] = {u"1",
                                   u"2",
                                   u"3",
                                   u"4",
                                   u"5",
                                   u"6",
                                   u"7",
                                   u"a",
                                   u"b",
                                   u"9",
                                   u"+",
                                   u"-",
                                   u"/",
                                   u"+-+",
                                   u"+Noun",
                                   netwriter::kEpsilon,
                                   netwriter::kOther,
                                   u"@P.A.x@",
                                   u"@R.A.x@"};
  const char16_t* const lower[] = {u"a",       u"b",      netwriter::kEpsilon, netwriter::kOther,
                                   u"@P.A.x@", u"@R.A.x@"};
  const char16_t* const up = upper[random() % std::size(upper)];
  const char16_t* const down = lower[random() % std::size(lower)];
  // A flag drawn for the upper side stands on both sides, and the lower draw is dropped. A flag
  // drawn only for the lower side stays beside whatever the upper side got.
  return {up, std::u16string_view(up).starts_with(u'@') ? up : down};
}

std::string RandomText(std::mt19937& random, const char* letters, std::size_t most) {
  std::string text;
  // The length is drawn once, from 0 up to and including most, so empty keys and words come up
  // too. The letters must not be empty, as their number is a divisor.
  for (std::size_t length = random() % (most + 1); text.size() < length;)
    text += letters[random() % std::strlen(letters)];
  return text;
}

// What a user lexicon accepts, found from all the analyses.
class SlowUserLexicon {
 public:
  // The caller must set linked only when a main network is loaded, because Known then searches it.
  SlowUserLexicon(std::set<std::string> keys, bool linked) : keys_(std::move(keys)), linked_(linked) {}

  // Gathers all analyses before judging them and needs just one that the keys allow.
  bool Accepts(std::string_view word) const {
    test::Words analyses;
    CollectFstResultsUp(NetworkB().strategy(), analyses, word);
    return std::ranges::any_of(analyses, [&](const std::string& analysis) {
      std::string_view first;
      std::string_view second;
      // A result of 1 means a single key, which must be in the set; what follows deals with the
      // two halves of a compound.
      if (SplitAnalysisKeys(analysis, first, second) == 1) return keys_.contains(std::string(first));
      // An empty half gets type 0, since reading the first character of an empty view is
      // undefined.
      const char t1 = first.empty() ? 0 : first[0];
      const char t2 = second.empty() ? 0 : second[0];
      // Types 3 and 3, or 3 and 5, take two different known halves: 3etxe with 5egin can pass,
      // 3etxe with 3etxe cannot.
      if (t1 == '3' && (t2 == '3' || t2 == '5')) return first != second && Known(first) && Known(second);
      // Other unlike types need the pair itself as a key: 2jon with 1bilbo passes only by
      // "2jon-1bilbo".
      if (t1 != t2) return keys_.contains(std::string(first) + '-' + std::string(second));
      // Of the like types only a doubled 4 remains, as in 4handi with 4handi. The halves are
      // equal, so one lookup does for both.
      return t1 == '4' && first == second && Known(first);
    });
  }

 private:
  bool Known(std::string_view key) const {
    return (linked_ && CountFstResults(MainNetwork().strategy(), key) > 0) ||
           keys_.contains(std::string(key));
  }

  std::set<std::string> keys_;
  bool linked_;
};

using Shortcuts = test::EngineTest;

TEST_F(Shortcuts, AgreeWithTheSearchesThatTheyBypass) {
  // A fixed seed and plain remainders repeat the same cases in each run. The standard fixes the
  // numbers that mt19937 yields, but not what its distributions make of them.
  std::mt19937 random(20260101);
  for (int round = 0; round < 120; ++round) {
    const netwriter::Options options{.form = round % 2 == 0 ? netwriter::Form::standard
                                                            : netwriter::Form::compacted};
    test::Paths main;
    // The main network is searched by key, so its entries mix type digits with letters.
    for (int i = 0; i < 12; ++i)
      main.push_back(netwriter::Same(platform::from_windows_1252(RandomText(random, "13ab-", 4))));
    test::Paths b;
    for (int i = 0; i < 14; ++i) {
      Labels& path = b.emplace_back();
      for (std::size_t length = 1 + random() % 7; path.size() < length;) path.push_back(RandomLabel(random));
    }
    // Forms alternate and one round in three goes without a main network, so any six rounds in a
    // row cover both forms with and without it.
    const bool linked = round % 3 != 0;
    const std::string main_path = test::Windows1252(folder.Write("main", test::NetworkFile(main, options)));
    const std::string b_path = test::Windows1252(folder.Write("b", test::NetworkFile(b, options)));
    ASSERT_EQ(LoadLexicons(linked ? main_path.c_str() : nullptr, b_path.c_str(), nullptr),
              LoadResult::kLoaded);

    Speller* user = NewUserSpeller(nullptr);
    ASSERT_NE(user, nullptr);
    std::set<std::string> keys;
    // A repeated key does not enlarge the set, so this runs until there are count different keys;
    // the speller may get the same one twice.
    for (std::size_t count = random() % 8; keys.size() < count;) {
      const std::string key = RandomText(random, "1234567ab9-", 4);
      keys.insert(key);
      InsertUserKey(user, key);
    }
    const SlowUserLexicon slow(keys, linked);
    for (int i = 0; i < 40; ++i) {
      const std::string word = RandomText(random, "ab", 6);
      SCOPED_TRACE(word);
      EXPECT_EQ(IsWordAccepted(*user, word), slow.Accepts(word));
    }
    DeleteUserSpeller(user);
    // A load keeps the networks already there, so without this the next round would search the old
    // ones.
    UnloadLexicons();
  }
}

}  // namespace
