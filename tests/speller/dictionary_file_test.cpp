// The bytes of dictionary files. Words are added to exclusion lists here, for which nobody is asked.

#include "tests/speller/speller_test.h"

namespace test {
namespace {

namespace fs = std::filesystem;

using DictionaryFiles = SpellerTest;

TEST_F(DictionaryFiles, LinesBecomeEntries) {
  // Blank lines and lines with '#' are skipped before the first entry, but after it "#bb" is a
  // word. Blanks at the end of a word go, "ZZ" is the same entry as "zz", and a line that has only
  // a type gives none. Types 3, 4 and 5 turn "Bb", "Cc" and "Dd" into small letters; an unknown or
  // broken type costs neither the word nor its capital. U+0A0D and U+0D0A consist of the bytes of
  // line ends but are ordinary characters in UTF-16.
  const std::pair<std::string, Words> cases[] = {
      {"", {}},
      {"\r\n\n#LID1069\n# note\r\n\r\nzz \t\r\n\r\n|{mota:3}\r\naa\nZZ\r\nmm", {u"aa", u"mm", u"zz"}},
      {"aa\r\n#bb\r\n", {u"#bb", u"aa"}},
      {"\xF1u\x80\r\n", {u"ñu€"}},
      {Utf16File(u"#ж\r\nжñ|{mota:2}\r\n\u0A0D\u0D0A\r\n"), {u"жñ", u"\u0A0D\u0D0A"}},
      {"Aa|{mota:2}\r\nBb "
       "|{mota:3}\r\nCc|{mota:4}\r\nDd|{mota:5}\r\nEe|{mota:6}\r\nFf|x\r\nGg|{mota:9}\r\nHh|{mota:",
       {u"Aa", u"bb", u"cc", u"dd", u"Ee", u"Ff", u"Gg", u"Hh"}},
      {"E.A.J|{mota:6}\r\nEAJ|{mota:6}\r\n", {u"E.A.J", u"EAJ"}},
      {std::string(64, 'q'), {std::u16string(64, u'q')}},
  };
  for (const auto& [bytes, words] : cases) {
    EXPECT_EQ(session.List(OpenFile("user.dic", bytes)), words) << bytes;
    // Opening a file must not rewrite it.
    EXPECT_EQ(BytesOf("user.dic"), bytes);
  }
  // Words of 64 units are read, but a single one of 65 makes the whole file unreadable, "aa"
  // included.
  const Opened overlong =
      session.Open(folder.Write("user.dic", "aa\r\n" + std::string(65, 'q')), SPELLER_LEXICON_USER);
  EXPECT_EQ(std::tuple(overlong.error, overlong.handle), std::tuple(SPELLER_ERR_CANNOT_READ, 0U));
}

TEST_F(DictionaryFiles, LinesOfTheOlderFormAreDecodedAndKept) {
  // In "198abar" the 1 is the type, 9 makes the next letter a capital and 8 is an ñ, which gives
  // "Ñabar". A '_' becomes a blank, and what follows a '/' is dropped. Lines that do not fit the
  // form, such as "0oso" and "98a", are taken as they stand.
  const std::pair<const char*, const char16_t*> cases[] = {
      {"29mikel", u"Mikel"},  {"198abar", u"Ñabar"},  {"3luR", u"lur"},
      {"3gona8A", u"gonaña"}, {"5egin/1", u"egin"},   {"7hala_ere", u"hala ere"},
      {"09oso", u"Oso"},      {"0oso", u"0oso"},      {"NASA", u"NASA"},
      {"98a", u"98a"},        {"3d|{mota:7}", u"3d"}, {"7ez_", u"ez"},
  };
  for (const auto& [line, word] : cases) {
    EXPECT_EQ(session.List(OpenFile("user.dic", line)), Words{word}) << line;
  }
  // Only user dictionaries are decoded; in an exclusion list the same line is a plain word.
  EXPECT_EQ(session.List(OpenFile("excluded.dic", "3luR", SPELLER_LEXICON_EXCLUSION)), Words{u"3luR"});

  const LexiconHandle user = OpenFile("user.dic", "29jon\r\n3zuR\r\n");
  EXPECT_TRUE(session.Accepts(u"Jonko zurra"));
  // The word is named in its decoded spelling, while the line that stays is written back as it
  // was, not in the newer form.
  EXPECT_EQ(Delete(user, u"zur"), SPELLER_OK);
  EXPECT_EQ(BytesOf("user.dic"), "29jon\r\n");
  EXPECT_FALSE(session.Accepts(u"zurra"));
}

TEST_F(DictionaryFiles, AWordIsAppendedOnALineOfItsOwnInTheFilesEncoding) {
  // An unfinished last line is completed first, and a lone '\r' gets only its '\n'. U+0A01
  // contains the byte of a '\n' without being one, so the end has to be examined in whole units.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\xD1u\r\n"},
      {"zz\n", "zz\n\xD1u\r\n"},
      {"zz", "zz\r\n\xD1u\r\n"},
      {"zz\r", "zz\r\n\xD1u\r\n"},
      {"#LID1069", "#LID1069\r\n\xD1u\r\n"},
      {Utf16File(u""), Utf16File(u"Ñu\r\n")},
      {Utf16File(u"z\u0A01"), Utf16File(u"z\u0A01\r\nÑu\r\n")},
      {Utf16File(u"alfa\r\ngamma") + 'A', Utf16File(u"alfa\r\ngamma\r\nÑu\r\n")},  // Half a unit at the end.
  };
  for (const auto& [before, after] : cases) {
    const LexiconHandle list = OpenFile("list.dic", before, SPELLER_LEXICON_EXCLUSION);
    // The soft hyphen, the control character and the blank at the end are dropped, which leaves
    // "Ñu". The second addition differs only in case and succeeds without writing another line.
    EXPECT_EQ(Add(list, u"Ñ\u00AD\x1Fu "), SPELLER_OK) << before;
    EXPECT_EQ(Add(list, u"ÑU"), SPELLER_OK) << before;
    EXPECT_EQ(BytesOf("list.dic"), after);
  }
}

TEST_F(DictionaryFiles, WhatIsSavedIsReadBack) {
  const std::pair<std::string, const char16_t*> cases[] = {
      {Utf16File(u"zz\r\n") + 'x', u"aa"},  // Ends in half a unit.
      {"", u"ÿþaa"},                        // Would begin the file with a byte-order mark.
      {"zz\r\n", u"ÿþaa"},
      {Utf16File(u"zz\r\n"), u"\uFEFFaa"},
      {"zz\r\n", u" aa\tbb"},
  };
  for (const auto& [before, word] : cases) {
    const LexiconHandle list = OpenFile("list.dic", before, SPELLER_LEXICON_EXCLUSION);
    // Either answer is allowed here, but it has to be true: a word reported as saved is found once
    // by a new read, and a refused one not at all.
    const bool saved = Add(list, word) == SPELLER_OK;
    // Deleting rewrites the file and can move the new word to its beginning, where "ÿþ" has the
    // bytes of a byte-order mark. The result is ignored because not every file has a "zz".
    Delete(list, u"zz");
    const Words read_back = session.List(session.Open(folder / "list.dic", SPELLER_LEXICON_EXCLUSION).handle);
    EXPECT_EQ(std::ranges::count(read_back, word), saved ? 1 : 0) << Shown(word);
  }
}

TEST_F(DictionaryFiles, AWordThatTheFileCannotHoldChangesNothing) {
  const LexiconHandle list = OpenFile("list.dic", "zz", SPELLER_LEXICON_EXCLUSION);
  for (const char16_t* word : {u"жж", u"a\rb", u"a\n", u"a|b", u"#a", u"\u00AD#a", u" \t"}) {
    EXPECT_EQ(Add(list, word), SPELLER_ERR_INVALID_ENTRY) << Shown(word);
  }
  EXPECT_EQ(BytesOf("list.dic"), "zz");
  EXPECT_EQ(session.List(list), Words{u"zz"});
}

TEST_F(DictionaryFiles, DeletingSortsTheLinesAndClearingLeavesTheHeader) {
  const std::u16string header = u"\r\n#LID1069\n#" + std::u16string(1100, u'ж') + u"\r\n\r\n";
  const LexiconHandle user =
      OpenFile("user.dic", Utf16File(header + u"Zz|{mota:3}\nLur|{mota:1}\r\nжж|note\r\nlur|{mota:3}\r\naa"));
  ASSERT_TRUE(session.Accepts(u"Lurra zzko"));

  // One call removes both "Lur" and "lur". The other lines are sorted without regard to case and
  // end in "\r\n" from now on, but keep their own text, as "жж|note" does. The header stays unit
  // for unit, with its single '\n'.
  EXPECT_EQ(Delete(user, u"l\u00ADUR"), SPELLER_OK);
  EXPECT_EQ(BytesOf("user.dic"), Utf16File(header + u"aa\r\nZz|{mota:3}\r\nжж|note\r\n"));
  EXPECT_FALSE(session.Accepts(u"Lurra"));
  EXPECT_TRUE(session.Accepts(u"zzko"));

  EXPECT_EQ(Clear(user), SPELLER_OK);
  EXPECT_EQ(BytesOf("user.dic"), Utf16File(header));
  EXPECT_EQ(SizeOf(user), 0U);
  EXPECT_FALSE(session.Accepts(u"zzko"));
}

TEST_F(DictionaryFiles, DeletingOneWordCostsNoOtherItsPlace) {
  const LexiconHandle user = OpenFile("user.dic", "aa\r\n#bb\r\nE.A.J|{mota:6}\r\nEAJ|{mota:6}\r\n");
  // Without "aa" the line "#bb" has no entry before it and could pass for a comment of the header,
  // but it must still be read as a word.
  EXPECT_EQ(Delete(user, u"aa"), SPELLER_OK);
  EXPECT_EQ(Delete(user, u"E.A.J"), SPELLER_OK);
  EXPECT_TRUE(session.Accepts(u"EAJko"));
  EXPECT_EQ(session.List(session.Open(folder / "user.dic", SPELLER_LEXICON_USER).handle),
            (Words{u"#bb", u"EAJ"}));
  EXPECT_EQ(Delete(user, u"EAJ"), SPELLER_OK);
  EXPECT_EQ(session.List(session.Open(folder / "user.dic", SPELLER_LEXICON_USER).handle), Words{u"#bb"});
}

TEST_F(DictionaryFiles, DeletingKeepsWhatAnotherProcessHasDone) {
  const LexiconHandle user = OpenFile("user.dic", "dd\r\ncc\r\nbb\r\naa\r\n");
  folder.Write("user.dic", "#new\r\ndd\r\ncc\r\naa\r\nzz|{mota:1}\r\nab\r\n");
  // The file is read again before it is written: "bb" does not come back, and the new header
  // stays. The known words are sorted, and "zz" and "ab", which the list never read, follow in the
  // order of the file.
  EXPECT_EQ(Delete(user, u"cc"), SPELLER_OK);
  EXPECT_EQ(BytesOf("user.dic"), "#new\r\naa\r\ndd\r\nzz|{mota:1}\r\nab\r\n");
}

TEST_F(DictionaryFiles, EntriesBeyondTheLimitAreNotReadButKept) {
  std::string lines;
  // With "aa" in front, the file has two lines more than the limit. Both are still in the file
  // after the deletion.
  for (int i = 1; i < SPELLER_MAX_ENTRIES + 2; ++i) lines += NumberedWord(i) + "\r\n";
  const LexiconHandle list = OpenFile("list.dic", "aa\r\n" + lines, SPELLER_LEXICON_EXCLUSION);
  EXPECT_EQ(SizeOf(list), SPELLER_MAX_ENTRIES);
  EXPECT_EQ(Add(list, u"bb"), SPELLER_ERR_LIST_FULL);
  EXPECT_EQ(Delete(list, u"aa"), SPELLER_OK);
  EXPECT_EQ(BytesOf("list.dic"), lines);
}

// Lines past the limit stay when a word of the list goes, and a word added after them would be one that no
// read sees: the list is full, for the file.
TEST_F(DictionaryFiles, AWordIsSavedOnlyWhereTheNextReadFindsIt) {
  for (const int past_limit : {1, 5}) {
    SCOPED_TRACE(past_limit);
    std::string lines;
    // For a past_limit of 1 the file has one line too many. Without "aa" it is exactly at the
    // limit, while the list in memory is one short of it, so counting only the list would let "bb"
    // through.
    for (int i = 1; i < SPELLER_MAX_ENTRIES + past_limit; ++i) lines += NumberedWord(i) + "\r\n";
    const LexiconHandle list = OpenFile("list.dic", "aa\r\n" + lines, SPELLER_LEXICON_EXCLUSION);
    EXPECT_EQ(Delete(list, u"aa"), SPELLER_OK);
    const std::string kept = BytesOf("list.dic");
    EXPECT_EQ(Add(list, u"bb"), SPELLER_ERR_LIST_FULL);
    EXPECT_TRUE(BytesOf("list.dic") == kept) << "the file has changed";
    // The list does not have it, but a read does.
    const std::string first_past = NumberedWord(SPELLER_MAX_ENTRIES);
    // This word has moved within reach of a read, so adding it succeeds without touching the file
    // and only brings the list up to date.
    EXPECT_EQ(Add(list, std::u16string(first_past.begin(), first_past.end())), SPELLER_OK);
    EXPECT_TRUE(BytesOf("list.dic") == kept) << "the file has changed";
    EXPECT_EQ(session.List(list),
              session.List(session.Open(folder / "list.dic", SPELLER_LEXICON_EXCLUSION).handle));
  }
}

TEST_F(DictionaryFiles, WhatLiesBeyondTheReachOfAReadIsNeitherReadNorKept) {
  // In characters, the mark among them (docs/file-formats.md).
  constexpr std::size_t kReach = 1'642'048;
  struct Case {
    const char* name;
    std::u16string text;
    Words words;
    std::u16string after_add;
    std::u16string after_delete;
  };
  for (const bool utf16 : {false, true}) {
    // Utf16File puts the mark in front, which takes one character of the reach.
    const std::size_t reach = utf16 ? kReach - 1 : kReach;
    const auto file = [&](std::u16string_view text) {
      return utf16 ? Utf16File(text) : platform::to_windows_1252(text).bytes;
    };
    // The files that should be left are small, and those that should not be would fill the screen.
    const auto abridged = [](std::string bytes) {
      // The expected files are shorter than this, so a correct result is compared in full.
      constexpr std::size_t kShown = 64;
      if (bytes.size() > kShown)
        bytes = bytes.substr(0, kShown) + "... " + std::to_string(bytes.size()) + " bytes";
      return bytes;
    };
    // In the first text "bb\r\n" ends at reach - 2, so the reach ends right after "cc", before its
    // line end, and "cc" is not read. The second text has reach - 2 characters, so "ee\r\n" would
    // end 2 beyond. In both, the file is written anew without the blank lines.
    const Case cases[] = {
        {"a line that it cuts",
         u"aa\r\n" + std::u16string(reach - 10, u'\n') + u"bb\r\ncc\r\ndd\r\n",
         {u"aa", u"bb"},
         u"aa\r\nbb\r\nee\r\n",
         u"bb\r\n"},
        {"a line that would end beyond it",
         u"aa\r\n" + std::u16string(reach - 6, u'\n'),
         {u"aa"},
         u"aa\r\nee\r\n",
         u""},
    };
    for (const auto& [name, text, words, after_add, after_delete] : cases) {
      SCOPED_TRACE(testing::Message() << name << (utf16 ? " in UTF-16" : ""));
      const LexiconHandle list = OpenFile("list.dic", file(text), SPELLER_LEXICON_EXCLUSION);
      EXPECT_EQ(session.List(list), words);
      EXPECT_EQ(Add(list, u"ee"), SPELLER_OK);
      EXPECT_EQ(abridged(BytesOf("list.dic")), file(after_add));
      // The file is written again first, because the addition has already shortened it.
      EXPECT_EQ(Delete(OpenFile("list.dic", file(text), SPELLER_LEXICON_EXCLUSION), u"aa"), SPELLER_OK);
      EXPECT_EQ(abridged(BytesOf("list.dic")), file(after_delete));
    }
  }
}

TEST_F(DictionaryFiles, AFileThatMayNotBeWrittenStaysAsItIs) {
  const fs::path path = folder.Write("user.dic", "lur|{mota:3}");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The file still opens, and read_only is the only sign that changes will be refused.
  const auto [error, user, read_only] = session.Open(path, SPELLER_LEXICON_USER);
  EXPECT_TRUE(read_only);
  EXPECT_THAT((std::array{Add(user, u"aa"), Delete(user, u"lur"), Clear(user)}),
              testing::Each(SPELLER_ERR_READ_ONLY));
  EXPECT_EQ(ReadFile(path), "lur|{mota:3}");

  // On Windows a read-only file may refuse to be removed, so the permission is given back first.
  fs::permissions(path, fs::perms::owner_all);
  fs::remove(path);
  EXPECT_THAT((std::array{Add(user, u"aa"), Delete(user, u"lur"), Clear(user)}),
              testing::Each(SPELLER_ERR_FILE_ACCESS));
  // The failed deletion and clearing must leave the words in memory as well.
  EXPECT_TRUE(session.Accepts(u"lur lurra"));
}

TEST_F(DictionaryFiles, AFileIsStillFoundAfterTheHostHasChangedItsFolder) {
  const fs::path home = fs::current_path();
  fs::current_path(folder.path());
  // The path is relative, so it has to be resolved while this folder is current; otherwise the
  // addition below would look for the file in the old one. The list created here is in UTF-16,
  // whereas an existing empty file is continued in Windows-1252.
  const LexiconHandle list = session.Open("list.dic", SPELLER_LEXICON_EXCLUSION, true).handle;
  fs::current_path(home);
  EXPECT_EQ(Add(list, u"aa"), SPELLER_OK);
  EXPECT_EQ(BytesOf("list.dic"), Utf16File(u"aa\r\n"));
}

}  // namespace
}  // namespace test
