// Opening and closing lexicons, and the life of the networks that the sessions share.

#include "tests/speller/speller_test.h"

namespace test {
namespace {

namespace fs = std::filesystem;

using LexiconFiles = SpellerTest;

// The open record carries the language 1033 and the file is empty, so the language expected back
// in the info record can only be the one asked for.
TEST_F(LexiconFiles, TheOpenRecordsAreCheckedAndFilledIn) {
  const std::u16string path = folder.Write("user.dic", "").u16string();
  std::u16string text(8, u'#');
  LexOpenRecord open{path.c_str(), 0, SPELLER_LEXICON_USER, 1033};
  // read_only starts at 1, so the 0 expected afterwards must have been written by the call.
  LexInfoRecord info{.vendor_text = text.data(), .vendor_text_size = 5, .read_only = 1};
  ASSERT_EQ(library.SpellerOpenLex(session.id, &open, &info), SPELLER_OK);
  EXPECT_EQ(std::tuple(info.version, info.read_only, info.language), std::tuple(0x02000001U, 0U, 1033));
  // A size of 5 leaves room for four characters and the terminator: unit 4 becomes zero, while
  // unit 5 keeps its # because it lies beyond the size passed in.
  EXPECT_EQ(text.substr(4, 2), std::u16string(u"\0#", 2));
  EXPECT_EQ(session.Close(info.handle), SPELLER_OK);

  for (LexInfoRecord bad : {LexInfoRecord{nullptr, 0, 1},
                            {text.data(), 0, -1},
                            {text.data(), 0, SPELLER_MAX_VENDOR_TEXT_SIZE + 1}}) {
    EXPECT_EQ(library.SpellerOpenLex(session.id, &open, &bad), SPELLER_ERR_BAD_ARGUMENT)
        << bad.vendor_text_size;
  }
  EXPECT_EQ(session.Open("", SPELLER_LEXICON_USER).error, SPELLER_ERR_BAD_ARGUMENT);
  for (const std::uint32_t type : {0, 1, 5})
    EXPECT_EQ(session.Open(path, type).error, SPELLER_ERR_UNSUPPORTED);
}

TEST_F(LexiconFiles, ASessionHasOneMainLexiconAtATime) {
  // Asking for the main lexicon again yields the handle that the fixture already holds, not a
  // second one.
  const Opened again = session.Open(folder / "TZELKO2.LEX", SPELLER_LEXICON_MAIN);
  EXPECT_EQ(std::tuple(again.error, again.handle, again.read_only),
            std::tuple(SPELLER_OK, main_lexicon, true));

  // Another file name is refused while a main lexicon is open: the handle comes back as 0 and the
  // open lexicon goes on serving.
  const fs::path longer = folder.Write("Tzelko2.lex2", "#LID1033\r\n");
  const Opened second = session.Open(longer, SPELLER_LEXICON_MAIN);
  EXPECT_EQ(std::tuple(second.error, second.handle), std::tuple(SPELLER_ERR_MAIN_LEXICON, 0U));
  EXPECT_TRUE(session.Accepts(u"etxea"));

  ASSERT_EQ(session.Close(main_lexicon), SPELLER_OK);
  EXPECT_EQ(session.Open(folder / "missing", SPELLER_LEXICON_MAIN).error, SPELLER_ERR_MAIN_LEXICON);
  EXPECT_EQ(session.Open(main_path, SPELLER_LEXICON_MAIN, false, 1033).error, SPELLER_ERR_WRONG_LANGUAGE);
  // The header of this file says 1033. Asking for 103 shows that the whole number is compared,
  // since 103 matches its first three digits.
  EXPECT_EQ(session.Open(longer, SPELLER_LEXICON_MAIN, false, 103).error, SPELLER_ERR_WRONG_LANGUAGE);
  // The networks that are loaded serve whatever the path.
  EXPECT_EQ(session.Open(longer, SPELLER_LEXICON_MAIN, false, 1033).error, SPELLER_OK);
  EXPECT_TRUE(session.Accepts(u"etxea"));
}

TEST_F(LexiconFiles, OnlyAnOpenLexiconThatNoOtherSessionNeedsCanBeClosed) {
  Session other(library);
  const LexiconHandle others_main = other.Open(main_path, SPELLER_LEXICON_MAIN).handle;
  const LexiconHandle closed = OpenFile("user.dic", "");
  ASSERT_EQ(session.Close(closed), SPELLER_OK);
  // Opened after the close, so that the stale handle is tried while there is a newer lexicon that
  // it must not be mistaken for.
  OpenFile("successor.dic", "");
  for (const LexiconHandle handle : {0U, closed, session.id, others_main, Builtin(SPELLER_LIST_CHANGE_ONCE),
                                     library.SpellerBuiltinUdr(other.id, SPELLER_LIST_IGNORE_ALWAYS)}) {
    EXPECT_EQ(session.Close(handle), SPELLER_ERR_CANNOT_CLOSE) << handle;
  }

  const LexiconHandle excluded =
      other.Open(folder.Write("excluded.dic", "bat"), SPELLER_LEXICON_EXCLUSION).handle;
  // Unlike the main lexicon of another session, its exclusion list can be closed from here, and
  // that takes effect there: other accepts bat afterwards.
  EXPECT_EQ(session.Close(excluded), SPELLER_OK);
  EXPECT_TRUE(other.Accepts(u"bat"));
  EXPECT_TRUE(session.Accepts(u"bat"));
}

TEST_F(LexiconFiles, AMissingFileIsCreatedOnlyOnRequestAndAnExistingOneIsKept) {
  for (const std::uint32_t type : {SPELLER_LEXICON_USER, SPELLER_LEXICON_EXCLUSION}) {
    // The run of x is as long as the value of the type, which gives each round its own name, so
    // the second round also starts without a file.
    const fs::path name = u"ñж" + std::u16string(type, u'x');
    EXPECT_EQ(session.Open(folder / name, type).error, SPELLER_ERR_FILE_ACCESS);
    // A request to create does not help when the parent folder is missing or the path is itself a
    // folder. The missing parent must not be made on the way, or the creation of a file with that
    // name below would fail.
    EXPECT_EQ(session.Open(folder / name / "below", type, true).error, SPELLER_ERR_FILE_ACCESS);
    EXPECT_EQ(session.Open(folder.path(), type, true).error, SPELLER_ERR_FILE_ACCESS);
    EXPECT_EQ(session.Open(folder / name, type, true).error, SPELLER_OK);
    EXPECT_EQ(BytesOf(name), Utf16File(u""));

    // The request to create leaves an existing file as it is: its entry is read, and no byte-order
    // mark is put before its two bytes.
    EXPECT_EQ(session.List(session.Open(folder.Write("old.dic", "qq"), type, true).handle), Words{u"qq"});
    EXPECT_EQ(BytesOf("old.dic"), "qq");
  }
}

TEST_F(LexiconFiles, APathThatIsTooLongIsNotCutToAnotherFilesName) {
  folder.Write("a", "qq");
  std::u16string longest = folder.path().u16string();
  // Repeated slashes count as one, so the padding still leads into the folder, and the added a
  // brings the path to exactly the maximum length. With one more letter, a path cut to the maximum
  // would name the existing file a.
  longest.resize(SPELLER_MAX_PATH_LENGTH - 1, u'/');
  longest += u'a';
  Session other(library);
  EXPECT_EQ(other.Open(longest + u'b', SPELLER_LEXICON_MAIN).error, SPELLER_ERR_MAIN_LEXICON);
  EXPECT_EQ(other.Open(longest + u'b', SPELLER_LEXICON_USER, true).error, SPELLER_ERR_FILE_ACCESS);
  EXPECT_EQ(other.Open(longest, SPELLER_LEXICON_USER).error, SPELLER_OK);
}

TEST_F(LexiconFiles, TheExclusionListIsTheLastOneThatCouldBeOpened) {
  const LexiconHandle first = OpenFile("first.dic", "bat", SPELLER_LEXICON_EXCLUSION);
  OpenFile("second.dic", "bi", SPELLER_LEXICON_EXCLUSION);
  EXPECT_EQ(session.Open(folder / "missing", SPELLER_LEXICON_EXCLUSION).error, SPELLER_ERR_FILE_ACCESS);
  EXPECT_EQ(session.Open(folder.Write("bad.dic", std::string(65, 'q')), SPELLER_LEXICON_EXCLUSION).error,
            SPELLER_ERR_CANNOT_READ);
  // In "bat bi" the error starts at 4, the b of bi: the second list replaced the first, and the
  // two failed opens did not displace it.
  EXPECT_EQ(session.Verify(u"bat bi").error_start, 4U);
  // Closing the list that was replaced must not lift the one in force.
  EXPECT_EQ(session.Close(first), SPELLER_OK);
  EXPECT_FALSE(session.Accepts(u"bi"));
}

// Two folders of networks that each know one word, and a library that has loaded neither.
class Networks : public testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the folders exist before anything
  // is written into them and outlast the library.
  const TempFolder folders[2]{};
  const fs::path knows_bat = WriteLexicons(folders[0].path(), {u"bat"});
  const fs::path knows_bi = WriteLexicons(folders[1].path(), {u"bi"}, netwriter::Form::standard);
  const fs::path dictionary = folders[0].Write("user.dic", "lur|{mota:3}\r\nur|{mota:3}\r\n");
  const Library library;
};

TEST_F(Networks, StayUntilTheLastSessionThatUsesThemEnds) {
  {
    std::optional<Session> first(library);
    Session second(library);
    ASSERT_EQ(first->Open(knows_bat, SPELLER_LEXICON_MAIN).error, SPELLER_OK);
    // This opens without loading the networks at its own path: those of knows_bat are in use,
    // which is why second accepts bat below.
    ASSERT_EQ(second.Open(knows_bi, SPELLER_LEXICON_MAIN, false, SPELLER_LANGUAGE_ANY).error, SPELLER_OK);
    // This session lives only for the one statement. Its end, like that of first, must not unload
    // what second still uses.
    Session(library).Open(dictionary, SPELLER_LEXICON_EXCLUSION);
    first.reset();
    EXPECT_TRUE(second.Accepts(u"bat"));
  }
  // No session is left by now, so this open has to load from its own path: bi is known and bat is
  // not.
  Session later(library);
  later.Open(knows_bi, SPELLER_LEXICON_MAIN);
  EXPECT_TRUE(later.Accepts(u"bi"));
  EXPECT_FALSE(later.Accepts(u"bat"));
}

TEST_F(Networks, AFailedLoadLeavesNothingBehind) {
  Session session(library);
  fs::remove(folders[0] / "Tzelko2a.lex");
  EXPECT_EQ(session.Open(knows_bat, SPELLER_LEXICON_MAIN).error, SPELLER_ERR_MAIN_LEXICON);
  EXPECT_EQ(
      session.Open(folders[1].Write("cut.lex", ReadFile(knows_bi).substr(0, 40)), SPELLER_LEXICON_MAIN).error,
      SPELLER_ERR_MAIN_LEXICON);
  EXPECT_EQ(session.Open(folders[1].Write(u"ж.lex", ReadFile(knows_bi)), SPELLER_LEXICON_MAIN).error,
            SPELLER_ERR_MAIN_LEXICON);
  // The bytes are those of the file before, so only the name decides: Windows-1252 has ñ and € but
  // not ж.
  EXPECT_EQ(session.Open(folders[1].Write(u"ñ€.lex", ReadFile(knows_bi)), SPELLER_LEXICON_MAIN).error,
            SPELLER_OK);
  EXPECT_TRUE(session.Accepts(u"bi"));
}

TEST_F(Networks, ADictionaryThatComesFirstLoadsThoseBesideTheLibrary) {
  WriteLexicons(library.folder.path(), {u"da"});
  Session session(library);
  ASSERT_EQ(session.Open(dictionary, SPELLER_LEXICON_USER).error, SPELLER_OK);
  ASSERT_EQ(session.Open(knows_bat, SPELLER_LEXICON_MAIN).error, SPELLER_OK);
  // The word da is only in the networks beside the library, so the dictionary loaded them, and
  // opening knows_bat did not replace them.
  EXPECT_TRUE(session.Accepts(u"lurra da"));
}

TEST_F(Networks, WithoutThemADictionaryStillHasItsEntries) {
  Session session(library);
  const LexiconHandle user = session.Open(dictionary, SPELLER_LEXICON_USER).handle;
  // Without networks the dictionary can be listed and can lose single entries, but clearing it is
  // refused.
  EXPECT_EQ(library.SpellerClearUdr(session.id, user), SPELLER_ERR_CANNOT_CLEAR);
  EXPECT_EQ(session.List(user), (Words{u"lur", u"ur"}));
  EXPECT_EQ(library.SpellerDelUdr(session.id, user, u"ur"), SPELLER_OK);
  EXPECT_EQ(ReadFile(dictionary), "lur|{mota:3}\r\n");

  ASSERT_EQ(session.Open(knows_bat, SPELLER_LEXICON_MAIN).error, SPELLER_OK);
  // Entries read before the networks were loaded take effect afterwards: lur comes from the
  // dictionary, bat from the main lexicon.
  EXPECT_TRUE(session.Accepts(u"lur bat"));
}

TEST_F(Networks, LexiconsThatOutliveThemAreSafeToUseAndToClose) {
  Session ended(library);
  const LexiconHandle old_main = ended.Open(knows_bat, SPELLER_LEXICON_MAIN).handle;
  const LexiconHandle user = ended.Open(dictionary, SPELLER_LEXICON_USER).handle;
  const LexiconHandle list = library.SpellerBuiltinUdr(ended.id, SPELLER_LIST_IGNORE_ALWAYS);
  ASSERT_EQ(library.SpellerTerminate(ended.id, 0), SPELLER_OK);

  Session session(library);
  // The built-in list ended with its session, whereas the user dictionary can still be changed
  // through a session begun later.
  EXPECT_EQ(library.SpellerAddUdr(session.id, list, u"qq"), SPELLER_ERR_INVALID_LEXICON);
  EXPECT_EQ(library.SpellerDelUdr(session.id, user, u"ur"), SPELLER_OK);
  ASSERT_EQ(session.Open(knows_bi, SPELLER_LEXICON_MAIN).error, SPELLER_OK);
  session.lexicons.insert(session.lexicons.end(), {old_main, user});
  library.SpellerSetOptions(session.id, SPELLER_SELECT_OPTIONS, SPELLER_OPT_SUGGEST_FROM_USER_LEXICONS);
  // The old dictionary supplies lur and the new networks supply bi. The error is bat, at 7,
  // although the handle of the old main lexicon is still passed along.
  EXPECT_EQ(session.Verify(u"lur bi bat").error_start, 7U);
  EXPECT_EQ(session.Suggest(u"bq"), Words{u"bi"});
  EXPECT_EQ(session.Close(user), SPELLER_OK);
  EXPECT_EQ(session.Close(old_main), SPELLER_OK);
  EXPECT_TRUE(session.Accepts(u"bi"));
}

}  // namespace
}  // namespace test
