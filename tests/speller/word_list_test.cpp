// The exports that change and read word lists.

#include <map>
#include <random>

#include "tests/speller/speller_test.h"

namespace test {
namespace {

class WordLists : public SpellerTest {
 protected:
  static std::u16string Run(std::size_t length) { return std::u16string(length, u'q'); }

  // These are set while the fixture is being constructed, after the constructor of SpellerTest, so
  // the session must be ready by then; SetUp would be too late.
  const LexiconHandle once = Builtin(SPELLER_LIST_CHANGE_ONCE);
  const LexiconHandle always = Builtin(SPELLER_LIST_CHANGE_ALWAYS);
  const LexiconHandle ignored = Builtin(SPELLER_LIST_IGNORE_ALWAYS);
};

TEST_F(WordLists, AWordMustNotBeEmptyOrTooLong) {
  const LexiconHandle file = OpenFile("list.dic", "", SPELLER_LEXICON_EXCLUSION);
  // The lengths lie on both sides of each limit. The optional hyphen after 64 letters does not
  // count, and deleting gives a different error from 66 to 256 units than at 65 or 257.
  const struct {
    LexiconHandle list;
    std::u16string word;
    SpellerError added;
    SpellerError deleted;
  } cases[] = {
      {file, u"", SPELLER_ERR_EMPTY_WORD, SPELLER_ERR_EMPTY_WORD},
      {file, u"\u00AD\u00AC\x1F", SPELLER_ERR_EMPTY_WORD, SPELLER_ERR_EMPTY_WORD},
      {file, Run(64) + u'\u00AD', SPELLER_OK, SPELLER_OK},
      {file, Run(65), SPELLER_ERR_WORD_TOO_LONG, SPELLER_ERR_WORD_TOO_LONG},
      {file, Run(66), SPELLER_ERR_WORD_TOO_LONG, SPELLER_ERR_BAD_ARGUMENT},
      {file, Run(256), SPELLER_ERR_WORD_TOO_LONG, SPELLER_ERR_BAD_ARGUMENT},
      {file, Run(257), SPELLER_ERR_WORD_TOO_LONG, SPELLER_ERR_WORD_TOO_LONG},
      {ignored, Run(64), SPELLER_OK, SPELLER_OK},
      {ignored, Run(65), SPELLER_ERR_ENTRY_TOO_LONG, SPELLER_OK},
      {once, u"qq", SPELLER_ERR_WRONG_LIST, SPELLER_OK},
      {always, u"qq", SPELLER_ERR_WRONG_LIST, SPELLER_OK},
  };
  for (const auto& [list, word, added, deleted] : cases) {
    SCOPED_TRACE(word.size());
    EXPECT_EQ(Add(list, word), added);
    // Each case leaves its list empty for the next one: what was added is deleted again, and a
    // refused word never got in. Deleting a word that is not there can still succeed, as the last
    // two cases show.
    EXPECT_EQ(SizeOf(list), added == SPELLER_OK ? 1U : 0U);
    EXPECT_EQ(Delete(list, word), deleted);
    EXPECT_EQ(SizeOf(list), 0U);
  }
  EXPECT_EQ(Add(ignored, u"\u00AD\u00AD"), SPELLER_ERR_EMPTY_WORD);
}

TEST_F(WordLists, AHandleThatIsNoWordListIsRefused) {
  const LexiconHandle closed = OpenFile("list.dic", "");
  session.Close(closed);
  EXPECT_EQ(Builtin(3), 0U);
  for (const LexiconHandle handle : {0U, main_lexicon, closed, session.id}) {
    // Starts at 9 so that the zero expected below must have been written by the refused call.
    std::uint32_t count = 9;
    SpellerChar buffer[4];
    CheckStatusRecord list{.buffer = buffer, .buffer_available = 4};
    const SpellerError errors[] = {Add(handle, u"qq"), Delete(handle, u"qq"), Clear(handle),
                                   library.SpellerGetSizeUdr(session.id, handle, &count),
                                   library.SpellerGetListUdr(session.id, handle, 0, &list)};
    EXPECT_THAT(errors, testing::Each(SPELLER_ERR_INVALID_LEXICON)) << handle;
    EXPECT_EQ(count, 0U);
  }
}

TEST_F(WordLists, AChangeForAlwaysReplacesTheEarlierOneAndAChangeForOnceDoesNot) {
  for (const std::uint32_t list : {SPELLER_LIST_CHANGE_ONCE, SPELLER_LIST_CHANGE_ALWAYS}) {
    for (const auto& [word, change] :
         {std::pair(u"qq", u"bat"), {u"qqq", u"ez da"}, {u"qq", u"bi"}, {u"qq", u"bi"}}) {
      EXPECT_EQ(AddChange(list, word, change), SPELLER_OK);
    }
  }
  // A listing gives each word followed by its change. The list for once keeps both changes of "qq"
  // but not the exact duplicate; the list for always keeps only the later one.
  EXPECT_EQ(session.List(once), (Words{u"qq", u"bat", u"qq", u"bi", u"qqq", u"ez da"}));
  EXPECT_EQ(session.List(always), (Words{u"qq", u"bi", u"qqq", u"ez da"}));

  EXPECT_EQ(Delete(always, u"QQ"), SPELLER_OK);
  EXPECT_EQ(session.List(always), (Words{u"qqq", u"ez da"}));
  EXPECT_EQ(Clear(once), SPELLER_OK);
  EXPECT_EQ(SizeOf(once), 0U);

  EXPECT_EQ(AddChange(SPELLER_LIST_IGNORE_ALWAYS, u"a", u"b"), SPELLER_ERR_NO_SUCH_LIST);
  EXPECT_EQ(AddChange(SPELLER_LIST_CHANGE_ONCE, u"", u"b"), SPELLER_ERR_INVALID_ENTRY);
  EXPECT_EQ(AddChange(SPELLER_LIST_CHANGE_ONCE, u"a", u""), SPELLER_ERR_INVALID_ENTRY);
  // The word and its change are limited together: 31 + 32 = 63 units are refused, 31 + 31 = 62 are
  // taken.
  EXPECT_EQ(AddChange(SPELLER_LIST_CHANGE_ONCE, Run(31), Run(32)), SPELLER_ERR_WORD_TOO_LONG);
  EXPECT_EQ(AddChange(SPELLER_LIST_CHANGE_ONCE, Run(31), Run(31)), SPELLER_OK);
}

TEST_F(WordLists, EntriesStaySortedWhateverComesAndGoes) {
  // The model that the list is compared with. Its keys treat "a" and "A" alike, and "z" and "Z",
  // but keep "ñ" and "Ñ" apart, and the map sorts them by code unit.
  std::map<std::u16string, std::u16string> by_small_letters;
  std::mt19937 random(1);
  for (int step = 0; step < 300; ++step) {
    std::u16string word;
    std::u16string key;
    // Words of one or two letters make only 4 + 16 = 20 different keys, so 300 steps often meet a
    // word that is already there.
    for (std::size_t length = 1 + random() % 2; word.size() < length;) {
      const std::size_t letter = random() % 6;
      word += u"aAzZñÑ"[letter];
      key += u"aazzñÑ"[letter];
    }
    if (random() % 2 == 0) {
      ASSERT_EQ(Add(ignored, word), SPELLER_OK);
      // An existing key is left as it is, so the first spelling stays: after "aZ", adding "Az"
      // changes nothing.
      by_small_letters.emplace(key, word);
    } else {
      ASSERT_EQ(Delete(ignored, word), SPELLER_OK);
      by_small_letters.erase(key);
    }
    Words expected;
    for (const auto& entry : by_small_letters) expected.push_back(entry.second);
    ASSERT_EQ(session.List(ignored), expected) << step;
  }
}

TEST_F(WordLists, AFullListTakesNothingNewButStillReplaces) {
  for (int i = 0; i < SPELLER_MAX_ENTRIES; ++i) {
    ASSERT_EQ(AddChange(SPELLER_LIST_CHANGE_ALWAYS, platform::from_windows_1252(NumberedWord(i)), u"bat"),
              SPELLER_OK);
  }
  EXPECT_EQ(AddChange(SPELLER_LIST_CHANGE_ALWAYS, u"qq", u"bi"), SPELLER_ERR_LIST_FULL);
  // "waab" is among the words that filled the list, so its change is replaced without needing a
  // new entry.
  EXPECT_EQ(AddChange(SPELLER_LIST_CHANGE_ALWAYS, u"waab", u"bi"), SPELLER_OK);
  EXPECT_EQ(session.Verify(u"waab").suggestions, Words{u"bi"});
}

TEST_F(WordLists, AListingAlwaysHasRoomForItsEnd) {
  const LexiconHandle user = OpenFile("user.dic", "cc\r\nb b\r\naa\r\n");
  const struct {
    std::uint32_t start;
    std::uint32_t room;
    SpellerStatus status;
    Words words;
    std::uint32_t used;
  } cases[] = {
      {0, 11, SPELLER_STATUS_NO_ERRORS, {u"aa", u"b b", u"cc"}, 11},
      {0, 10, SPELLER_STATUS_BUFFER_TOO_SMALL, {u"aa", u"b b"}, 8},
      {0, 1, SPELLER_STATUS_BUFFER_TOO_SMALL, {}, 1},
      {2, 4, SPELLER_STATUS_NO_ERRORS, {u"cc"}, 4},
      {0xFFFFFFFF, 4, SPELLER_STATUS_NO_ERRORS, {}, 1},
  };
  std::u16string buffer;
  for (const auto& [start, room, status, words, used] : cases) {
    // The filler must still be at buffer[room] afterwards, which shows that nothing was written
    // past the room given.
    buffer.assign(20, u'#');
    CheckStatusRecord list{.buffer = buffer.data(), .status = 77, .buffer_available = room};
    ASSERT_EQ(library.SpellerGetListUdr(session.id, user, start, &list), SPELLER_OK);
    EXPECT_EQ(
        std::tuple(list.status, SplitList(buffer.data()), list.item_count, list.buffer_used, buffer[room]),
        std::tuple(status, words, words.size(), used, u'#'));
  }
  // Without room for even the end of the list, the call is refused.
  CheckStatusRecord no_room{.buffer = buffer.data()};
  EXPECT_EQ(library.SpellerGetListUdr(session.id, user, 0, &no_room), SPELLER_ERR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace test
