#include "tests/speller/speller_test.h"

namespace test {
namespace {

using Suggest = SpellerTest;

TEST_F(Suggest, GivesWhatTheFirstWordShouldHaveBeen) {
  const std::pair<const char16_t*, Words> cases[] = {
      {u"etxeq", {u"etxea"}},
      {u"Mnedia bat", {u"Mendia"}},
      {u"HANDIAQ", {u"HANDIA"}},
      {u"anderenoa", {u"andereñoa"}},
      {u"et\u00AD\x1Fxeq", {u"etxea"}},
      {u"andia", {u"handia"}},
      {u"ezda", {u"ez da"}},
      {u"etxea", {u"etxea"}},
      {u"étxéä", {u"etxea"}},
      {u"qqqqqq", {}},
      {u"", {}},
  };
  for (const auto& [text, suggestions] : cases) {
    const Checked checked = session.Check(SPELLER_CMD_SUGGEST, text);
    EXPECT_EQ(checked.error, SPELLER_OK) << Shown(text);
    EXPECT_EQ(checked.status, SPELLER_STATUS_NO_ERRORS) << Shown(text);
    EXPECT_EQ(checked.suggestions, suggestions) << Shown(text);
  }
  EXPECT_EQ(session.Check(SPELLER_CMD_SUGGEST, u"bat etxeq", 4).suggestions, Words{u"etxea"});
  EXPECT_EQ(session.Suggest(u"qala").size(), SPELLER_MAX_SUGGESTIONS);
}

TEST_F(Suggest, LeavesOutOffensiveWordsOfUpToFifteenLetters) {
  EXPECT_EQ(session.Suggest(u"moroq"), Words{u"moroa"});
  EXPECT_EQ(session.Suggest(u"Putakumeq"), Words{});
  EXPECT_EQ(session.Suggest(u"ipurgarbitzaileaq"), Words{u"ipurgarbitzaileak"});
}

TEST_F(Suggest, DrawsOnUserDictionariesOnlyWhenAskedTo) {
  OpenFile("user.dic", "Zumaia|{mota:1}\r\n");
  EXPECT_EQ(session.Suggest(u"Zumaiaqo"), Words{});
  SetOptions(SPELLER_OPT_SUGGEST_FROM_USER_LEXICONS);
  EXPECT_EQ(session.Suggest(u"Zumaiaqo"), Words{u"Zumaiako"});
}

TEST_F(Suggest, NoSuggestionIsLongerThanTheBufferAllowsFor) {
  // A number is correct whatever its length, and so its own suggestion.
  const Checked checked = session.Check(SPELLER_CMD_SUGGEST, std::u16string(250, u'1') + u"5eko");
  EXPECT_EQ(checked.error, SPELLER_OK);
  for (const std::u16string& word : checked.suggestions) EXPECT_LE(word.size(), SPELLER_MAX_WORD_LENGTH + 1);
}

}  // namespace
}  // namespace test
