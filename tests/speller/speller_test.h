// The fixture of the tests that drive the built library.

#pragma once

#include <gmock/gmock.h>

#include "platform/encoding.h"
#include "tests/support/host.h"
#include "tests/support/lexicon.h"

namespace test {

// Tests rely on what is missing here as well as on what is present. For example, etxea is expected
// as the only suggestion for etxeq, and bat has to be a word while ur must not be, so a new word
// can change results in several files.
inline const Words kMainWords = {u"9bilbo",
                                 u"andere8oa",
                                 u"bala",
                                 u"bat",
                                 u"bi",
                                 u"da",
                                 u"etxea",
                                 u"ez",
                                 u"ezagutu",
                                 u"gala",
                                 u"hala",
                                 u"hamabosteko",
                                 u"handia",
                                 u"kala",
                                 u"mendia",
                                 u"moro",
                                 u"moroa",
                                 u"pala",
                                 u"putakumea",
                                 u"sala",
                                 u"tala",
                                 u"zuri-beltz",
                                 u"ipurgarbitzaileak"};

// For the messages of failed expectations.
inline std::string Shown(std::u16string_view text) { return platform::to_utf8(text).value_or("ill-formed"); }

// The bytes of a UTF-16 file, with its byte-order mark.
inline std::string Utf16File(std::u16string_view text) {
  // The low byte comes first, as the mark FF FE announces: ж, U+0436, becomes 36 04. An empty text
  // gives the mark alone, which is also what a newly created dictionary contains.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return bytes;
}

// The nth of 17576 different words, in alphabetical order.
inline std::string NumberedWord(int n) {
  // The remainder keeps each place within a to z, so n is a number in base 26 after the w: 703 is
  // 676 + 26 + 1 and gives wbbb. Valid numbers run from 0 to 17575; 17576 would start again at
  // waaa.
  const auto letter = [](int place) { return static_cast<char>('a' + place % 26); };
  return {'w', letter(n / 676), letter(n / 26), letter(n)};
}

// A session that has its main lexicon open.
class SpellerTest : public testing::Test {
 protected:
  // Makes a file with the bytes and opens it.
  LexiconHandle OpenFile(const std::filesystem::path& name, std::string_view bytes,
                         std::uint32_t type = SPELLER_LEXICON_USER) {
    // A file of the same name is written anew each time. A failed open is recorded as a test
    // failure, but the test goes on with the handle that came back.
    const Opened opened = session.Open(folder.Write(name, bytes), type);
    EXPECT_EQ(opened.error, SPELLER_OK) << name;
    return opened.handle;
  }
  std::string BytesOf(const std::filesystem::path& name) const { return ReadFile(folder / name); }

  void SetOptions(SpellerOptions options) {
    EXPECT_EQ(library.SpellerSetOptions(session.id, SPELLER_SELECT_OPTIONS, options), SPELLER_OK);
  }

  LexiconHandle Builtin(std::uint32_t list) const { return library.SpellerBuiltinUdr(session.id, list); }
  // The library gets a zero-terminated text here and in the helpers below, so a word with a zero
  // unit inside would arrive cut short.
  SpellerError Add(LexiconHandle lexicon, const std::u16string& word) const {
    return library.SpellerAddUdr(session.id, lexicon, word.c_str());
  }
  SpellerError AddChange(std::uint32_t list, const std::u16string& word, const std::u16string& change) const {
    return library.SpellerAddChangeUdr(session.id, list, word.c_str(), change.c_str());
  }
  SpellerError Delete(LexiconHandle lexicon, const std::u16string& word) const {
    return library.SpellerDelUdr(session.id, lexicon, word.c_str());
  }
  SpellerError Clear(LexiconHandle lexicon) const { return library.SpellerClearUdr(session.id, lexicon); }
  std::uint32_t SizeOf(LexiconHandle lexicon) const {
    // Starts at 0, so that a failed call, which is reported as a test failure, does not return an
    // undefined number.
    std::uint32_t count = 0;
    EXPECT_EQ(library.SpellerGetSizeUdr(session.id, lexicon, &count), SPELLER_OK);
    return count;
  }

  // The order of these members matters. The folder must exist before the lexicons are written into
  // it, and the session needs the library before it can open them. Destruction runs the other way,
  // so the session ends while the library and the files are still there.
  const Library library;
  const TempFolder folder;
  const std::filesystem::path main_path = WriteLexicons(folder.path(), kMainWords);
  Session session{library};
  // Opening the main lexicon here loads the networks before the body of a test runs, so
  // dictionaries opened later find them in place.
  const LexiconHandle main_lexicon = session.Open(main_path, SPELLER_LEXICON_MAIN).handle;
};

}  // namespace test
