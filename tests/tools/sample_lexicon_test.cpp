/*
 * Checks the lexicon that lies beside the program against a file of cases. The test feeds each
 * line that is neither empty nor a comment to RunCase, whose first character selects a verdict, a
 * suggestion or a new lemma with its forms. Lemmas pile up in a user dictionary for the rest of
 * the test, so later lines see those added earlier.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/host.h"
#include "tests/support/system.h"

namespace {

std::u16string Utf16(const std::string& utf8) { return std::filesystem::path(utf8).u16string(); }

class SampleLexicon : public testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path lexicon = test::ProgramPath().parent_path() / "Tzelko2.lex";
    ASSERT_EQ(session_.Open(lexicon, SPELLER_LEXICON_MAIN).error, SPELLER_OK);
  }

  // A session's verdict on all of the word, however many calls that takes.
  bool Accepts(const std::string& word) const {
    const std::u16string text = Utf16(word);
    // Each call goes on where the last one stopped: if the first covers 5 of 9 characters, the
    // next starts at 5. An empty word is accepted without a call.
    for (std::size_t next = 0; next < text.size();) {
      const test::Checked checked = session_.Verify(text, next);
      if (checked.error != SPELLER_OK || checked.status != SPELLER_STATUS_NO_ERRORS) return false;
      next = checked.resume_at;
    }
    return true;
  }

  // Through the dictionary's file, since SpellerAddUdr would ask for the type.
  void AddLemma(const std::string& lemma, const std::string& type) {
    // The file is rewritten whole, so the old dictionary is closed first and the new one opened
    // with all entries so far.
    if (dictionary_) session_.Close(dictionary_);
    entries_ += Utf16(lemma + "|{mota:" + type + "}\r\n");
    // Two bytes for each UTF-16 unit, in the machine's own order, with the byte order mark in
    // front.
    const std::string_view bytes(reinterpret_cast<const char*>(entries_.data()), 2 * entries_.size());
    dictionary_ = session_.Open(library_.folder.Write("user.dic", bytes), SPELLER_LEXICON_USER).handle;
    ASSERT_NE(dictionary_, 0U);
  }

  void RunCase(const std::string& line) {
    std::istringstream fields(line);
    char kind = 0;
    std::string first;
    std::string second;
    // Skips the blanks before the rest, which getline then takes whole: "> ezda ez da" expects the
    // suggestion "ez da" for "ezda".
    fields >> kind >> first >> std::ws;
    if (kind == '>') {
      std::getline(fields, second);
      EXPECT_FALSE(Accepts(first));
      EXPECT_THAT(session_.Suggest(Utf16(first)), testing::Contains(Utf16(second)));
    } else if (kind == '@') {
      fields >> second;
      // The type stands before the lemma on the line, and the forms after both; a leading "!"
      // marks a form that must be refused.
      AddLemma(second, first);
      for (std::string form; fields >> form;) {
        const bool wrong = form.starts_with('!');
        EXPECT_EQ(Accepts(form.substr(wrong ? 1 : 0)), !wrong) << form;
      }
    } else {
      EXPECT_EQ(Accepts(first), kind == '+');
    }
  }

 private:
  // Must precede the session, which uses the library both when it opens and when it is destroyed.
  test::Library library_;
  test::Session session_{library_};
  std::u16string entries_ = u"\uFEFF";
  LexiconHandle dictionary_ = 0;
};

TEST_F(SampleLexicon, GivesTheListedVerdictsAndSuggestions) {
  std::ifstream cases(SAMPLE_LEXICON_CASES);
  ASSERT_TRUE(cases);
  for (std::string line; std::getline(cases, line);) {
    SCOPED_TRACE(line);
    if (!line.empty() && !line.starts_with('#')) RunCase(line);
  }
}

}  // namespace
