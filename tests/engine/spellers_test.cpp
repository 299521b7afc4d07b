/*
 * Checks what user spellers accept and how their keys are added, removed, listed, read and saved.
 * A verdict looks the word up in network B and compares the resulting analyses with the speller's
 * keys, with the main lexicon vouching for some halves of compounds. Where a speller is made,
 * lexicons are loaded first, and an owning wrapper deletes it at the end of the test.
 */
#include <climits>

#include "tests/engine/engine_test.h"
#include "tests/xfbase/failing_allocation.h"

namespace {

using test::Words;
using testing::ElementsAre;

using UserSpeller = test::EngineTest;

TEST_F(UserSpeller, AcceptsWhatIsAnalysedIntoItsKeys) {
  // A key ends at "/" or at a tag, so "29mikel/ek" and "29mikel+Erg" both give 29mikel, while
  // 19mikel is another key because the type differs. Only a full "+-+" joins two halves:
  // "3etxe+-x" counts as plain 3etxe. Both 4handi and 4txiki are keys, yet as a pair of type 4
  // they must be the same word.
  const std::pair<const char*, bool> cases[] = {
      {"29mikel/ek", true},        {"29mikel+Erg", true},      {"29mikel", true},
      {"19mikel/", false},         {"29mikela/", false},       {"3etxe+-x", true},
      {"3etxe+-+5egin/tu", true},  {"3etxe+-+5jan", false},    {"5egin+-+3etxe", false},
      {"3etxe+-+3ur+Pl", true},    {"3su+-+3ur", false},       {"3etxe+-+3etxe", false},
      {"4handi+-+4handi/a", true}, {"4handi+-+4txiki", false}, {"4zuri+-+4zuri", false},
      {"5egin+-+5egin", false},    {"2jon+-+1bilbo/", true},   {"29mikel+-+3etxe", false},
      {"3etxe+-+", false}};
  // The word of each case is its number, whose first analysis is never a key.
  test::Entries b;
  // With two analyses for each number, a verdict that stopped at the first would refuse the
  // accepted cases.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (const char* analysis : {"7x/", cases[i].first}) b.emplace_back(std::to_string(i), analysis);
  }
  // 5egin and 3ur are in the main lexicon and not among the user's keys; the compounds of 3etxe
  // with them pass on its word.
  Load({"5egin", "3ur"}, b);
  const OwnedUserSpeller user(NewUserSpeller(nullptr));
  for (const char* key : {"29mikel", "3etxe", "4handi", "4txiki", "2jon-1bilbo"}) {
    InsertUserKey(user.get(), key);
  }

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(IsWordAccepted(*user, std::to_string(i)), cases[i].second) << cases[i].first;
  }
  // A key is not itself a word: network B has no analysis for it.
  EXPECT_FALSE(IsWordAccepted(*user, "3etxe"));
}

// Network b reads each a as any of three letters of a common noun, so that a word of n a's has 3^n analyses,
// and the main speller's presence lets every one of them pass for the start of a compound.
TEST_F(UserSpeller, AVerdictHoldsOneAnalysisAtATime) {
  netwriter::Network b;
  const netwriter::StateId lemma = b.AddState(true);
  b.AddArc(netwriter::kStart, {u"3", netwriter::kEpsilon}, lemma);
  // The state loops on itself, so words of any length are read. Two a's have 9 analyses, ten have
  // 59049 and eleven 177147.
  for (const char16_t* letter : {u"x", u"y", u"z"}) b.AddArc(lemma, {letter, u"a"}, lemma);
  const std::string b_path =
      test::Windows1252(folder.Write("b", netwriter::File(b, netwriter::Form::standard)));
  ASSERT_EQ(LoadLexicons(Write("main", {"etxea"}).c_str(), b_path.c_str(), nullptr), LoadResult::kLoaded);
  GetMainSpeller();
  const OwnedUserSpeller user(NewUserSpeller(nullptr));
  InsertUserKey(user.get(), "3" + std::string(10, 'z'));

  const auto bytes_allocated = [&](std::size_t length, bool accepted) {
    // The limits are too high to be reached, so no allocation fails and the object only counts
    // bytes.
    const test::FailingAllocation counting(INT_MAX, INT_MAX);
    EXPECT_EQ(IsWordAccepted(*user, std::string(length, 'a')), accepted) << length;
    return counting.bytes();
  };
  // A longer word takes a little more room for its path, but none for the analyses that it has tried.
  bytes_allocated(2, false);
  // The result of the call above is dropped, so that anything set up once by a first verdict stays
  // out of this measure.
  const std::size_t few = bytes_allocated(2, false);
  // Ten a's can be read as the key, a 3 and ten z's. Eleven match no key, so all the analyses are
  // tried before the refusal.
  EXPECT_LE(bytes_allocated(10, true), few + 4096);
  EXPECT_LE(bytes_allocated(11, false), few + 4096);
}

TEST_F(UserSpeller, WordsBecomeKeysAndKeysWords) {
  using enum WordType;
  Load({});
  const OwnedUserSpeller user(NewUserSpeller(nullptr));
  const std::string long_word(200, 'A');
  EXPECT_EQ(AddUserWord(user.get(), "Ur", kCommonNoun, true), KeyChange::kChanged);
  EXPECT_EQ(AddUserWord(user.get(), "Ur", kCommonNoun, true), KeyChange::kUnchanged);
  AddUserWord(user.get(), "ur", kOther, true);
  AddUserWord(user.get(), "\xD1", kAcronym, true);
  AddUserWord(user.get(), long_word, kUnknown, true);
  // Each of the 200 capitals takes a 9 before it, which with the type digit makes 401 characters.
  // R marks the noun Ur, but the mark asked for with "ur" of type 7 is not kept. Keys come out in
  // byte order.
  EXPECT_THAT(KeysOf(user.get()), ElementsAre(testing::SizeIs(401), "39uR", "698", "7ur"));
  // The mark is part of the key: without it the call looks for 39ur and leaves 39uR alone.
  EXPECT_EQ(RemoveUserWord(user.get(), "Ur", kCommonNoun, false), KeyChange::kUnchanged);
  EXPECT_EQ(RemoveUserWord(user.get(), long_word, kUnknown, true), KeyChange::kChanged);

  InsertUserKey(user.get(), "");
  Words listed;
  // The function captures nothing and gets its list through context. It returns false at the third
  // word, so 7ur is not listed.
  const auto list_three = [](const char* word, WordType type, bool marked, void* context) {
    Words& words = *static_cast<Words*>(context);
    words.push_back(DigitOf(type) + std::string(marked ? "!" : " ") + word);
    return words.size() < 3;
  };
  // The result is the number of keys, 4, even though the listing stopped after three. The empty
  // key is listed first, as an empty word of type 0.
  EXPECT_EQ(ForEachUserWord(user.get(), list_three, &listed), 4);
  EXPECT_THAT(listed, ElementsAre("0 ", "3!Ur", "6 \xD1"));
}

TEST_F(UserSpeller, TheMainSpellerIsNone) {
  Load({});
  // The main speller and null are turned down alike, each function answering with its own failure
  // value.
  for (Speller* speller : {GetMainSpeller(), static_cast<Speller*>(nullptr)}) {
    EXPECT_EQ(AddUserWord(speller, "ur", WordType::kVerb, true), KeyChange::kFailed);
    EXPECT_EQ(UserWordCount(speller), -1);
    EXPECT_FALSE(SaveUserSpeller(speller, test::Windows1252(folder / "keys").c_str()));
    EXPECT_FALSE(DeleteUserSpeller(speller));
  }
}

TEST_F(UserSpeller, KeysAreReadAndSavedAndAFailedSaveIsReported) {
  Load({});
  // Line ends are mixed, one line is blank and the last has no end. Saving sorts the keys and ends
  // each with CR LF, and the blank line survives as an empty key, hence the leading line end.
  const std::string path = test::Windows1252(folder.Write("keys", "7\xE9\r\n\n3ur\n19bilbo"));
  const OwnedUserSpeller user(NewUserSpeller(path.c_str()));
  for (const char* name : {"keys", "new"}) {
    EXPECT_TRUE(SaveUserSpeller(user.get(), test::Windows1252(folder / name).c_str()));
    EXPECT_EQ(test::ReadFile(folder / name), "\r\n19bilbo\r\n3ur\r\n7\xE9\r\n");
  }

  const std::string nowhere = test::Windows1252(folder / "missing" / "keys");
  EXPECT_FALSE(SaveUserSpeller(user.get(), nowhere.c_str()));
  EXPECT_FALSE(SaveUserSpeller(user.get(), test::Windows1252(folder.path()).c_str()));
  // A key file that cannot be opened gives an empty speller and not null, for which the count
  // would be -1.
  EXPECT_EQ(UserWordCount(OwnedUserSpeller(NewUserSpeller(nowhere.c_str())).get()), 0);
}

}  // namespace
