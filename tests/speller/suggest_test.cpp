/*
 * Asks the library for suggestions through SPELLER_CMD_SUGGEST and compares what comes back, from
 * misspelt words to empty text. The Suggest tests go through the session helper of SpellerTest;
 * options set and dictionaries opened in a test stay in force for its later calls, so the order of
 * steps matters. The last test makes its own lexicon and calls SpellerCheck directly, because it
 * has to see the raw buffer and items.
 */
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
  // The offset 4 skips "bat" and its space, so the word that is answered for is "etxeq".
  EXPECT_EQ(session.Check(SPELLER_CMD_SUGGEST, u"bat etxeq", 4).suggestions, Words{u"etxea"});
  EXPECT_EQ(session.Suggest(u"qala").size(), SPELLER_MAX_SUGGESTIONS);
}

TEST_F(Suggest, LeavesOutOffensiveWordsOfUpToFifteenLetters) {
  EXPECT_EQ(session.Suggest(u"moroq"), Words{u"moroa"});
  EXPECT_EQ(session.Suggest(u"Putakumeq"), Words{});
  // The expected word has 17 letters, more than the fifteen up to which offensive words are left
  // out.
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

// Five suggestions of 64 letters fill the block to its last unit; the list then has no room for its end, and
// has none either when one unit of the block is left.
TEST(SuggestionList, EndsWithoutItsEmptyStringWhenTheSuggestionsLeaveNoRoomForIt) {
  const std::u16string x(60, u'x');
  const std::u16string y(60, u'y');
  Words words;
  // Each word has 60 + 4 = 64 letters, but y with "ala" has 63. With a zero after each, the x
  // words take 5 * 65 = 325 units and the y words 4 * 65 + 64 = 324.
  for (const char16_t* ending : {u"bala", u"gala", u"hala", u"kala", u"pala"}) words.push_back(x + ending);
  for (const char16_t* ending : {u"bala", u"gala", u"hala", u"kala", u"ala"}) words.push_back(y + ending);
  const TempFolder folder;
  const Library library;
  Session session(library);
  ASSERT_EQ(session.Open(WriteLexicons(folder.path(), words), SPELLER_LEXICON_MAIN).error, SPELLER_OK);

  constexpr SpellerChar kUnwritten = 0xFFFF;
  const std::pair<std::u16string, std::uint32_t> cases[] = {{x + u"qala", 325}, {y + u"qala", 324}};
  for (const auto& [word, units] : cases) {
    const auto length = static_cast<std::int32_t>(word.size());
    const CheckInputRecord input{word.data(), session.lexicons.data(), length, 1, SPELLER_STATE_NEW, 0,
                                 length};
    // The filler occurs in none of the words, so a unit that still holds it was not written to.
    std::vector<SpellerChar> buffer(SPELLER_SUGGESTION_BUFFER_SIZE, kUnwritten);
    // The zeroed item past the maximum shows whether a sixth one gets filled in.
    SuggestionItem items[SPELLER_MAX_SUGGESTIONS + 1] = {};
    CheckStatusRecord status{.buffer = buffer.data(),
                             .items = items,
                             .items_available = std::size(items),
                             .buffer_available = SPELLER_SUGGESTION_BUFFER_SIZE};
    ASSERT_EQ(library.SpellerCheck(session.id, SPELLER_CMD_SUGGEST, &input, &status), SPELLER_OK);
    EXPECT_EQ(status.status, SPELLER_STATUS_NO_ERRORS) << units;
    EXPECT_EQ(status.item_count, SPELLER_MAX_SUGGESTIONS) << units;
    EXPECT_EQ(status.buffer_used, units);
    EXPECT_EQ(buffer[units - 1], u'\0') << units;
    // With 325 units used there is no unit after them to look at.
    if (units < buffer.size()) {
      EXPECT_EQ(buffer[units], kUnwritten) << units;
    }
    // The last item and its zero end where the used units end, as in 260 + 64 + 1 = 325.
    EXPECT_EQ(items[4].offset + items[4].length + 1, units);
    EXPECT_EQ(items[5].text, nullptr) << units;
  }
}

}  // namespace
}  // namespace test
