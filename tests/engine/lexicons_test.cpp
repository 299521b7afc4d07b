/*
 * Loads and unloads the engine's shared networks and checks what the rest of it then sees:
 * lookups, the main speller, the built-in accepted words, trigram scores and user spellers. Small
 * network files are written to the fixture's folder, loaded by path and read back through global
 * accessors, so a test that needs a fresh start must unload first. The last two tests fail one
 * allocation after another, a step later in each run, until a run ends without a failure.
 */
#include "engine/checker.h"
#include "engine/suggestions.h"
#include "engine/trigrams.h"
#include "tests/engine/engine_test.h"
#include "tests/xfbase/failing_allocation.h"

namespace {

using test::Words;
using testing::ElementsAre;
using testing::IsSupersetOf;

using Lexicons = test::EngineTest;

TEST_F(Lexicons, WordsReachTheNetworksAsWindows1252AndComeBackSo) {
  netwriter::Labels tagged = netwriter::Same(u"café€");
  tagged.push_back({u"+Noun", u""});
  // ő has no Windows-1252 code, yet its path still counts: "etxea" has two results, itself and
  // this one.
  const std::string path = test::Windows1252(folder.Write(
      "main", test::NetworkFile({tagged, netwriter::Same(u"etxea"), netwriter::Pair(u"ő", u"etxea")})));
  XFFstStrategyApply* strategy = nullptr;
  // The next line loads the same file, so kNotStarted tells of the order of calls and not of the
  // file.
  EXPECT_EQ(LoadFstStrategy(strategy, path.c_str()), FstResult::kNotStarted);
  ASSERT_EQ(LoadMainNetwork(path.c_str()), FstResult::kOk);
  strategy = MainNetwork().strategy();

  EXPECT_EQ(CountFstResults(strategy, ""), 0U);
  EXPECT_EQ(CountFstResults(strategy, "etxea"), 2U);
  EXPECT_EQ(CountFstResults(strategy, "etxea\xE9"), 0U);
  EXPECT_EQ(CountFstResults(strategy, std::string(5000, 'e')), 0U);
  // The collectors append and return how many results they added, so "kept" stays first and both
  // calls return 1.
  Words results = {"kept"};
  EXPECT_EQ(CollectFstResultsUp(strategy, results, "caf\xE9\x80"), 1U);
  EXPECT_EQ(CollectFstResultsDown(strategy, results, "caf\xE9\x80+Noun"), 1U);
  EXPECT_THAT(results, ElementsAre("kept", "caf\xE9\x80+Noun", "caf\xE9\x80"));

  // A callback that returns false turns down each result, so AnyFstResult must go through them
  // all, in the order of CollectFstResultsUp. "etxe" is only the start of a path and gives two
  // empty lists.
  for (const char* word : {"caf\xE9\x80", "etxea", "etxe"}) {
    Words collected;
    Words tried;
    CollectFstResultsUp(strategy, collected, word);
    EXPECT_FALSE(AnyFstResult(strategy, word, [&](std::string_view result) {
      tried.emplace_back(result);
      return false;
    }));
    EXPECT_EQ(tried, collected);
  }
}

TEST_F(Lexicons, ALoadGoesOnFromWhereAnEarlierOneFailed) {
  const std::string good = Write("good", {"etxe"});
  const std::string missing = test::Windows1252(folder / "missing");
  const std::string invalid = test::Windows1252(folder.Write("invalid", "not a network"));
  // A network that has loaded stays, and later calls do not read its path again: the third call
  // passes a missing main file and still gets as far as network A.
  EXPECT_EQ(LoadLexicons(missing.c_str(), good.c_str(), good.c_str()), LoadResult::kMainNetworkFailed);
  EXPECT_EQ(NetworkB().strategy(), nullptr);
  EXPECT_EQ(GetMainSpeller(), nullptr);
  EXPECT_EQ(LoadLexicons(good.c_str(), invalid.c_str(), good.c_str()), LoadResult::kNetworkBFailed);
  EXPECT_EQ(LoadLexicons(missing.c_str(), good.c_str(), missing.c_str()), LoadResult::kNetworkAFailed);
  EXPECT_EQ(AcceptedWordSpeller(), nullptr);
  ASSERT_EQ(LoadLexicons(missing.c_str(), missing.c_str(), good.c_str()), LoadResult::kLoaded);
  EXPECT_TRUE(IsWordAccepted(*GetMainSpeller(), "etxe"));

  const Speller* built_in = AcceptedWordSpeller();
  EXPECT_EQ(UserWordCount(built_in), 102);
  // In these keys the first digit is the word's type, and a 9 after it makes the next letter a
  // capital.
  EXPECT_THAT(KeysOf(built_in), IsSupersetOf({"19excel", "19m9s-9d9o9s", "19explorer", "19scholastic's",
                                              "19linux", "7probes", "3menoste", "4original"}));
  // With everything in place no path is read, and the pointer taken earlier stays valid.
  EXPECT_EQ(LoadLexicons(missing.c_str(), missing.c_str(), missing.c_str()), LoadResult::kLoaded);
  EXPECT_EQ(AcceptedWordSpeller(), built_in);
}

TEST_F(Lexicons, UnloadingForgetsEverything) {
  for (const char* word : {"etxe", "etxea"}) {
    // The second round loads only "etxea", so an "etxe" that is still accepted would come from the
    // network of the first.
    ASSERT_EQ(LoadLexicons(Write("main", {word}).c_str(), nullptr, nullptr), LoadResult::kLoaded);
    EXPECT_EQ(IsWordAccepted(*GetMainSpeller(), "etxe"), word == std::string("etxe"));
    EXPECT_GT(TrigramScore(word), 0U);
    // Both spellers rest on network B, which this load leaves out.
    EXPECT_EQ(AcceptedWordSpeller(), nullptr);
    EXPECT_EQ(NewUserSpeller(nullptr), nullptr);
    UnloadLexicons();
    EXPECT_EQ(GetMainSpeller(), nullptr);
    EXPECT_EQ(TrigramScore(word), 0U);
  }
}

TEST_F(Lexicons, AUserSpellerThatOutlivesItsNetworksAcceptsNothing) {
  const test::Entries b = {{"ura", "3ur/"}};
  Load({}, b);
  Speller* user = NewUserSpeller(nullptr);
  InsertUserKey(user, "3ur");
  EXPECT_TRUE(IsWordAccepted(*user, "ura"));
  UnloadLexicons();
  EXPECT_FALSE(IsWordAccepted(*user, "ura"));
  Load({}, b);
  // Loading the same entries again does not revive the speller; a new one must be made. The old
  // one still belongs to its holder, and deleting it succeeds with no network loaded.
  EXPECT_FALSE(IsWordAccepted(*user, "ura"));
  UnloadLexicons();
  EXPECT_TRUE(DeleteUserSpeller(user));
}

// The sanitizers watch for leaks.
TEST_F(Lexicons, TheEngineWorksAgainAfterAnyFailedAllocation) {
  // Network A reads "bilbao" as "bilbo+N", which the main network writes as "9bilbo". BILBAO is
  // therefore the first error of the text, and BILBO its suggestion.
  const std::string main = Write("main", {"handia", {"9bilbo", "bilbo+N"}});
  const std::string b = Write("b", {{"9excel", "19excel/"}});
  const std::string a = Write("a", {{"bilbao", "bilbo+N"}});
  const auto load = [&] { return LoadLexicons(main.c_str(), b.c_str(), a.c_str()) == LoadResult::kLoaded; };
  const test::Records records(2);
  const auto correct = [&] {
    // Without the accepted words, "Excel" would be the first error.
    MorvaTokeniser scanner(AcceptedWordSpeller() ? "Excel handi-handia BILBAO" : "handi-handia BILBAO");
    return FindNextError(*GetMainSpeller(), scanner, *records.tokens[0]) &&
           SuggestForTokenOneSpeller(*GetMainSpeller(), records.tokens) == 1 &&
           records.tokens[1]->text == std::string_view("BILBO");
  };

  testing::internal::CaptureStderr();
  bool failed = true;
  // An exception skips the assignment to failed, which stays true and keeps the loop going. The
  // first run that completes before reaching the chosen allocation ends it.
  for (int allocation = 0; failed; ++allocation) {
    UnloadLexicons();
    bool loaded = false;
    try {
      // Its scope closes before the check below, which therefore runs with memory available again.
      const test::FailingAllocation failing(allocation, allocation);
      loaded = load();
      if (loaded) correct();
      failed = failing.happened();
    } catch (const std::exception&) {
    }
    // A load may miss only because an allocation failed, and one that succeeded must leave an
    // engine that corrects the text in full.
    EXPECT_TRUE(loaded ? correct() : failed) << allocation;
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(Lexicons, WithoutMemoryForAllTheAcceptedWordsTheyAreLeftOut) {
  const std::string main = Write("main", {"handia"});
  const std::string b = Write("b", {{"9excel", "19excel/"}});
  testing::internal::CaptureStderr();
  int loaded_without_them = 0;
  bool failed = true;
  for (int allocation = 0; failed; ++allocation) {
    UnloadLexicons();
    // Starts as a failure, so that a load ended by an exception is passed over below.
    LoadResult result = LoadResult::kMainNetworkFailed;
    try {
      const test::FailingAllocation failing(allocation, allocation);
      result = LoadLexicons(main.c_str(), b.c_str(), nullptr);
      failed = failing.happened();
    } catch (const std::exception&) {
    }
    if (result != LoadResult::kLoaded) continue;
    // The words are there in full or not at all; a partly filled speller would fail the count.
    if (const Speller* accepted = AcceptedWordSpeller()) {
      EXPECT_EQ(UserWordCount(accepted), 102) << allocation;
    } else {
      // Such a load still counts as done, and calling again with the same paths brings the words
      // in.
      ++loaded_without_them;
      EXPECT_EQ(LoadLexicons(main.c_str(), b.c_str(), nullptr), LoadResult::kLoaded);
      EXPECT_NE(AcceptedWordSpeller(), nullptr) << allocation;
    }
  }
  testing::internal::GetCapturedStderr();
  // Without this, the test could pass with no run ever having left the words out.
  EXPECT_GT(loaded_without_them, 0);
}

}  // namespace
