// Adding a word to a user dictionary, on whichever system.

#include "tests/speller/speller_test.h"
#include "tests/speller/user.h"

namespace test {
namespace {

class AddWord : public SpellerTest {
 protected:
  Outcome AddAs(Choice choice, const std::u16string& word, const std::function<void()>& meanwhile = {}) {
    return Answering(
        choice, [&] { return Add(user, word); }, meanwhile);
  }

  LexiconHandle user = OpenFile("user.dic", "");
};

TEST_F(AddWord, TheUserSeesTheWordAndTheTypesThatSuitIt) {
  WithUser([&] {
    const Question plain = AddAs(kAsOffered, u"Ña\u00ADka").question.value();
    for (const char* text : {"Hiztegiari gehitu", "Lema :", "Ñaka", "Hitz mota"}) {
      EXPECT_THAT(Shown(plain.texts), testing::HasSubstr(text));
    }
    EXPECT_EQ(plain.types, (Words{u"Izen arrunta", u"Leku izena", u"Pertsona izena", u"Adjektiboa", u"Aditza",
                                  u"Sigla", u"Bestelakoa"}));
    EXPECT_EQ(AddAs(kAsOffered, u"Café").question.value().types, Words{u"Bestelakoa"});
    // The literal is split after \xD1 because the "a" that follows is a hexadecimal digit and
    // would be taken into the escape.
    EXPECT_EQ(BytesOf("user.dic"),
              "\xD1"
              "aka|{mota:3}\r\nCaf\xE9|{mota:7}\r\n");
  });
}

TEST_F(AddWord, TheChosenTypeIsSavedAndTheWordDeclinesAtOnce) {
  WithUser([&] {
    const std::pair<Choice, const char16_t*> cases[] = {
        {kNoun, u"Lur"},    {kPlace, u"Eibar"}, {kPerson, u"Jon"},  {kAdjective, u"Gorri"}, {kVerb, u"Egin"},
        {kAcronym, u"EHU"}, {kOther, u"Agur"},  {kCancel, u"Utzi"}, {kPlace, u"LUR"},
    };
    // The order matters: "LUR" comes after "Lur" and adds no line, since the word is already there
    // in another case. Cancelling is not an error either, so both return SPELLER_OK.
    for (const auto& [choice, word] : cases) EXPECT_EQ(AddAs(choice, word).error, SPELLER_OK) << Shown(word);
    EXPECT_EQ(BytesOf("user.dic"),
              "lur|{mota:3}\r\nEibar|{mota:1}\r\nJon|{mota:2}\r\ngorri|{mota:4}\r\negin|{mota:5}\r\n"
              "EHU|{mota:6}\r\nAgur|{mota:7}\r\n");
    EXPECT_TRUE(session.Accepts(u"lurra Eibarko Jonko gorriak EHUko Agura"));
    EXPECT_FALSE(session.Accepts(u"Utzi"));
  });
}

TEST_F(AddWord, AWordThatIsNotSavedIsNotAcceptedEither) {
  WithUser([&] {
    for (const char16_t* word : {u"a|b", u"#a", u"a\nb"}) {
      const Outcome unfit = AddAs(kNoun, word);
      EXPECT_EQ(unfit.error, SPELLER_ERR_INVALID_ENTRY) << Shown(word);
      EXPECT_FALSE(unfit.question) << Shown(word);
    }
    EXPECT_EQ(AddAs(kAsOffered, u"жж").error, SPELLER_ERR_INVALID_ENTRY);
    // The file disappears after the question was asked, so the failure comes only when the word is
    // to be saved. The list in memory must then stay empty too.
    EXPECT_EQ(AddAs(kNoun, u"lur", [&] { std::filesystem::remove(folder / "user.dic"); }).error,
              SPELLER_ERR_FILE_ACCESS);
    EXPECT_EQ(SizeOf(user), 0U);
    EXPECT_FALSE(session.Accepts(u"lurra"));
  });
}

TEST_F(AddWord, ADictionaryWithoutNetworksTakesNoWordThatWouldDecline) {
  library.SpellerTerminate(session.id, 0);
  WithUser([&] {
    Session bare(library);
    // AddAs would use the handle of the session that has just been ended, so the library is called
    // directly with a handle of the new one, which has no main lexicon open.
    const LexiconHandle own = bare.Open(folder / "user.dic", SPELLER_LEXICON_USER).handle;
    EXPECT_EQ(Answering(kNoun, [&] { return library.SpellerAddUdr(bare.id, own, u"lur"); }).error,
              SPELLER_ERR_NO_NETWORKS);
    EXPECT_EQ(BytesOf("user.dic"), "");
  });
}

TEST_F(AddWord, WhileTheUserIsAskedTheSessionChecksButIsOtherwiseBusy) {
  WithUser([&] {
    // Clearing the very list that the word is meant for is allowed here, and the pending word is
    // still added afterwards. The first call is repeated below, to show that the session is busy
    // only while the question is open.
    const auto meanwhile = [&] {
      EXPECT_EQ(Add(Builtin(SPELLER_LIST_IGNORE_ALWAYS), u"qq"), SPELLER_ERR_BUSY);
      EXPECT_EQ(session.Open(main_path, SPELLER_LEXICON_MAIN).error, SPELLER_ERR_BUSY);
      EXPECT_TRUE(session.Accepts(u"etxea"));
      EXPECT_EQ(Clear(user), SPELLER_OK);
    };
    EXPECT_EQ(AddAs(kNoun, u"lur", meanwhile).error, SPELLER_OK);
    EXPECT_TRUE(session.Accepts(u"lurra"));
    EXPECT_EQ(Add(Builtin(SPELLER_LIST_IGNORE_ALWAYS), u"qq"), SPELLER_OK);
  });
}

TEST_F(AddWord, TheHostMayCloseTheLexiconOrEndTheSessionMeanwhile) {
  WithUser([&] {
    // The pending call keeps the handle it was given, so the word must not end up in other.dic,
    // although the field now names that list.
    const auto reopen = [&] {
      EXPECT_EQ(session.Close(user), SPELLER_OK);
      user = OpenFile("other.dic", "");
    };
    EXPECT_EQ(AddAs(kNoun, u"lur", reopen).error, SPELLER_ERR_INVALID_LEXICON);
    // This has to come last, as it ends the session that the other calls need.
    const auto end = [&] { EXPECT_EQ(library.SpellerTerminate(session.id, 0), SPELLER_OK); };
    EXPECT_EQ(AddAs(kNoun, u"lur", end).error, SPELLER_ERR_INVALID_ID);
    EXPECT_EQ(BytesOf("user.dic") + BytesOf("other.dic"), "");
  });
}

}  // namespace
}  // namespace test
