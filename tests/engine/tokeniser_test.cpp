/*
 * Checks the scanner that cuts text into typed tokens, the record that receives them and the
 * notation in which the lexicons spell words. A helper writes a whole token stream as one string
 * for the tables of cases, checking on the way that offsets and lengths follow on without gaps.
 * The tables run on a fresh scanner and on one restarted for each text, so state left over from an
 * earlier text would show. Other tests go through byte values, cut tokens to the record's capacity
 * and make allocations fail.
 */
#include "engine/tokeniser.h"

#include <gmock/gmock.h>

#include <climits>

#include "engine/notation.h"
#include "tests/xfbase/failing_allocation.h"

namespace {

// Each token as TYPE(text), or TYPE(text=norm) when those differ.
std::string ScanRest(MorvaTokeniser& scanner) {
  // The texts scanned here must stay under 256 bytes a token, or the cut text would no longer
  // match the length checked below.
  const OwnedToken token(NewTokenRecord(256));
  std::string tokens;
  for (std::uint32_t offset = 0; NextToken(scanner, *token) != TokenType::END_OF_TEXT;) {
    // Types are numbered from 1 and names from 0. An index outside the table makes at() throw.
    std::string_view name = kTokenTypeNames.at(static_cast<std::size_t>(token->type) - 1);
    if (name.starts_with("MORVA_")) name.remove_prefix(6);
    const std::string text = token->text;
    tokens += (tokens.empty() ? "" : " ") + std::string(name) + "(" + text;
    tokens += text == token->norm ? ")" : "=" + std::string(token->norm) + ")";
    // Each token must start where the lengths so far end. Line feeds are left out of both, so this
    // holds for texts that contain them too.
    EXPECT_EQ(token->offset, offset) << tokens;
    EXPECT_EQ(token->length, text.size()) << tokens;
    offset += token->length;
  }
  // The end must be reported again when asked for again.
  EXPECT_EQ(NextToken(scanner, *token), TokenType::END_OF_TEXT);
  return tokens;
}

std::string Scan(std::string_view text) {
  MorvaTokeniser scanner(text);
  return ScanRest(scanner);
}

void ExpectTokens(std::initializer_list<std::pair<const char*, const char*>> cases) {
  MorvaTokeniser reused("");
  for (const auto& [text, tokens] : cases) {
    EXPECT_EQ(Scan(text), tokens);
    reused.Restart(text);
    EXPECT_EQ(ScanRest(reused), tokens);
  }
}

TEST(Scanner, WordsAndAcronyms) {
  // Five capitals still make an acronym, ETXEA, while the six of ETXEAK make a word. In the normal
  // form a 9 precedes each capital and 8 stands for ñ, so Ñ is 98, and the dots of E.A.J. are
  // dropped. In "UNKNOWN(()" the inner bracket is the token.
  ExpectTokens({{"", ""},
                {"Etxea", "WORD(Etxea=9etxea)"},
                {"ETXEA", "ACRONIM(ETXEA=9e9t9x9e9a)"},
                {"ETXEAK", "WORD(ETXEAK=9e9t9x9e9a9k)"},
                {"EAJren", "ACRONIM(EAJren=9e9a9jren)"},
                {"E.A.J.", "ACRONIM(E.A.J.=9e9a9j)"},
                {"E.A.J.-k", "BAD_ACRONIM(E.A.J.-k)"},
                {"\321andu", "WORD(\321andu=98andu)"},
                {"(etxea)", "UNKNOWN(() WORD(etxea) UNKNOWN())"},
                {"T'erdi t\222erdiak", "TERDI(T'erdi) UNKNOWN( ) TERDI(t\222erdiak)"},
                {"T?erdi", "TERDI(T?erdi)"},
                {"abc123", "WORD_WITH_DIGITS(abc123)"},
                {"A1", "WORD_WITH_DIGITS(A1)"}});
}

TEST(Scanner, EachByteAboveAsciiIsOfItsClass) {
  const std::string_view capitals =
      "\xC0\xC1\xC4\xC7\xC8\xC9\xCB\xCC\xCD\xCF\xD1\xD2\xD3\xD6\xD9\xDA\xDC\xE2\xEA\xEE\xF4\xFB";
  const std::string_view smalls =
      "\xE0\xE1\xE4\xE7\xE8\xE9\xEB\xEC\xED\xEF\xF1\xF2\xF3\xF6\xF9\xFA\xFC\xC2\xCE\xD4\xDB\xC8";
  const OwnedToken token(NewTokenRecord(16));
  MorvaTokeniser scanner("");
  // The first token must cover the whole text, so a byte that is split off counts as a refusal.
  const auto is_one = [&](const std::string& text, TokenType type) {
    scanner.Restart(text);
    return NextToken(scanner, *token) == type && token->length == text.size();
  };
  for (int code = 0x80; code <= 0xFF; ++code) {
    const std::string byte(1, static_cast<char>(code));
    const bool capital = capitals.find(byte) != std::string_view::npos;
    const bool small = smalls.find(byte) != std::string_view::npos;
    // After one capital, a second letter makes an acronym only if it is of the capital class.
    EXPECT_EQ(is_one("A" + byte, TokenType::MORVA_ACRONIM), capital) << code;
    // Five capitals are as many as an acronym holds, so a further byte can belong to it only as a
    // small letter that begins an ending.
    EXPECT_EQ(is_one("ABCDE" + byte, TokenType::MORVA_ACRONIM), small) << code;
    EXPECT_TRUE(is_one(byte, capital || small || code == 0xCA ? TokenType::WORD : TokenType::UNKNOWN))
        << code;
  }
}

TEST(Scanner, RomanNumerals) {
  // The normal form is a number word that takes the same endings, not the number's own name:
  // LXXXVIII, 88, becomes hemezortzi, 18, and MCMXCIX, 1999, becomes hemeretzi, 19. A full stop
  // makes an ordinal, as in "XX.", and letters after the numeral are carried over, so MIKEL is
  // read as MI with the ending KEL. A lone M or X is a word.
  ExpectTokens({{"XIV", "ROMAN(XIV=hamalau)"},
                {"XX.", "ROMAN(XX.=hirugarren)"},
                {"XXI.ean", "ROMAN(XXI.ean=hirugarrenean)"},
                {"V.a", "ROMAN(V.a=hirugarrena)"},
                {"LXXXVIII", "ROMAN(LXXXVIII=hemezortzi)"},
                {"MCMXCIXko", "ROMAN(MCMXCIXko=hemeretziko)"},
                {"MM", "ROMAN(MM=mila)"},
                {"CD", "ROMAN(CD=ehun)"},
                {"MIKEL", "ROMAN(MIKEL=hogeitabatKEL)"},
                {"IIII", "BAD_ROMAN(IIII)"},
                {"IC", "BAD_ROMAN(IC)"},
                {"CMM", "BAD_ROMAN(CMM)"},
                {"DD.", "BAD_ROMAN(DD) UNKNOWN(.)"},
                {"M", "WORD(M=9m)"},
                {"X II", "WORD(X=9x) UNKNOWN( ) ROMAN(II=hamabi)"}});
}

TEST(Scanner, NumbersBecomeTheWordTheirSuffixAgreesWith) {
  // The last digits decide: 12.345 and 3,5 both end in 5 and become hamabost, 15. The number of
  // twenty digits would overflow 64 bits, but only its last four, 9913, are used, giving hamahiru,
  // 13. As with Roman numerals, a full stop at the end makes an ordinal and the suffix is kept.
  ExpectTokens({{"1990eko", "NUMBER(1990eko=hamabosteko)"},
                {"1.000", "NUMBER(1.000=mila)"},
                {"12.345", "NUMBER(12.345=hamabost)"},
                {"3,5", "NUMBER(3,5=hamabost)"},
                {"1900", "NUMBER(1900=ehun)"},
                {"0", "NUMBER(0=hogei)"},
                {"40", "NUMBER(40=hogei)"},
                {"10000", "NUMBER(10000=hogei)"},  // Only four digits count.
                {"99999999999999999913", "NUMBER(99999999999999999913=hamahiru)"},
                {"5.ean", "NUMBER(5.ean=hirugarrenean)"},
                {"21.", "NUMBER(21.=lehenengo)"},
                {"7a", "NUMBER(7a=hamazazpia)"},
                {"12.5", "BAD_NUMBER(12.5)"},
                {"1.00", "BAD_NUMBER(1.00)"},
                {"123.456", "BAD_NUMBER(123.456)"},
                {"12,5,4", "BAD_NUMBER(12,5,4)"}});
}

TEST(Scanner, HyphensAndAddresses) {
  // The conjunctions "edo" and "eta" are split off after a hyphen only when they stand whole and
  // in small letters; "esan-etak" and "esan-EDO" stay compounds. A digit after the hyphen or a
  // second hyphen makes the token a URL. An address needs at least two characters on either side
  // of its @.
  ExpectTokens({{"zuri-beltz", "COMPOUND_WORD(zuri-beltz)"},
                {"esan-edo", "WORD(esan) UNKNOWN(-) WORD(edo)"},
                {"ETXE-eta.", "WORD(ETXE=9e9t9x9e) UNKNOWN(-) WORD(eta) UNKNOWN(.)"},
                {"esan-EDO", "COMPOUND_WORD(esan-EDO=esan-9e9d9o)"},
                {"esan-etak", "COMPOUND_WORD(esan-etak)"},
                {"x-1", "URL(x-1)"},
                {"ez-ez-ez", "URL(ez-ez-ez)"},
                {"ab.cd", "URL(ab.cd)"},
                {"ab/", "URL(ab/)"},
                {"ab:80", "URL(ab:80)"},
                {"ftp://ni:x y@10.0.0.1:21/A?b c", "URL(ftp://ni:x y@10.0.0.1:21/A?b) UNKNOWN( ) WORD(c)"},
                {"ab@cd", "EMAIL(ab@cd)"},
                {"a@cd", "WORD(a) UNKNOWN(@) WORD(cd)"},
                {"ab@c", "WORD(ab) UNKNOWN(@) WORD(c)"}});
}

// A text that is one plain word never reaches the rules; with a blank after it, it does.
TEST(Scanner, AWordAloneIsScannedAsItIsInAText) {
  MorvaTokeniser scanner("");
  const auto scan = [&](const std::string& text) {
    scanner.Restart(text);
    return ScanRest(scanner);
  };
  for (int byte = 1; byte <= UCHAR_MAX; ++byte) {
    const char c = static_cast<char>(byte);
    if (c == '\n') continue;  // It is echoed, and no part of a token.
    // Braces make strings of the listed characters; with parentheses, a first argument followed by
    // 'a' would be taken as a repeat count.
    for (const std::string& word : {std::string{c}, std::string{c, 'a'}, std::string{'a', c},
                                    std::string{'E', c}, std::string{'e', 't', c, 'e'}}) {
      // The blank must add one token of its own and change nothing before it, or the short way and
      // the rules disagree.
      EXPECT_EQ(scan(word) + " UNKNOWN( )", scan(word + " ")) << byte;
    }
    // These endings lead the first byte towards other rules: "I" can complete the numeral II, and
    // "erdi" after a letter comes close to the contracted t'erdi.
    for (const char* rest : {"i", "I", "xea", "erdi", "aB"}) {
      const std::string word = c + std::string(rest);
      EXPECT_EQ(scan(word) + " UNKNOWN( )", scan(word + " ")) << byte;
    }
  }
}

TEST(Scanner, APlainWordIsALetterAndSmallLettersWhereverAnotherByteStandsAndWhateverItsLength) {
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t place = 0; place < length; ++place) {
      for (int byte = 0; byte <= UCHAR_MAX; ++byte) {
        // The other letters are all z here and all a below, the two ends of the plain alphabet, so
        // a check that let one byte disturb its neighbours would show at either end.
        std::string word(length, 'z');
        word[place] = static_cast<char>(byte);
        // Only the first byte may be a capital, and it counts if its small form is a small letter.
        const bool letter = IsSmallLetter(byte) || (place == 0 && IsSmallLetter(ToSmall(byte)));
        EXPECT_EQ(IsPlainWord(word), letter) << length << " " << place << " " << byte;
        word.assign(length, 'a');
        word[place] = static_cast<char>(byte);
        EXPECT_EQ(IsPlainWord(word), letter) << length << " " << place << " " << byte;
      }
    }
  }
}

TEST(Scanner, RestartingLeavesAHalfScannedConjunction) {
  const OwnedToken token(NewTokenRecord(16));
  // Reading "esan" leaves the scanner partway through the hyphen and conjunction that follow.
  // Restart must drop that state too, or "-2" would be read as the rest of the old text.
  MorvaTokeniser scanner("esan-edo");
  NextToken(scanner, *token);
  scanner.Restart("-2");
  EXPECT_EQ(ScanRest(scanner), "UNKNOWN(-) NUMBER(2=hamabi)");
}

TEST(Scanner, ALineFeedIsEchoedAndNotCounted) {
  testing::internal::CaptureStdout();
  const std::string tokens = Scan("ez\nda");
  // The line feed goes to standard output and yields no token. Since it is not counted, the helper
  // finds "da" at offset 2 and not 3.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  EXPECT_EQ(tokens, "WORD(ez) WORD(da)");
}

TEST(Scanner, ALongTokenIsCutInTheRecordButKeepsItsLength) {
  const OwnedToken token(NewTokenRecord(8));
  // A record of 8 holds seven characters and the terminator. The normal form is cut on its own:
  // each A would take two characters, so the cut falls after a 9, and the 3s give hamahiru, eight
  // letters, which loses its last. "mila" fits whole. The length still tells the full size of the
  // token.
  const std::tuple<char, std::size_t, const char*> cases[] = {
      {'a', 300, "aaaaaaa"}, {'A', 40000, "9a9a9a9"}, {'3', 300, "hamahir"}, {'M', 300, "mila"}};
  for (const auto& [byte, length, norm] : cases) {
    TokeniseWord(*token, std::string(length, byte));
    EXPECT_EQ(token->text, std::string(7, byte));
    EXPECT_STREQ(token->norm, norm);
    EXPECT_EQ(token->length, length);
  }
}

TEST(Scanner, RunningOutOfMemoryIsToldInTheScannersOwnWords) {
  const OwnedToken token(NewTokenRecord(16));
  bool failed = true;
  for (int allocation = 0; failed; ++allocation) {
    // The scanner is built before the failures begin, so only what NextToken allocates can fail.
    MorvaTokeniser scanner("ez da");
    testing::internal::CaptureStderr();
    {
      // The inner block ends the failures before the captured output is read, as reading it needs
      // memory too.
      const test::FailingAllocation failing(allocation, allocation);
      try {
        // Only runtime_error is caught. std::bad_alloc does not derive from it, so one that got
        // through unchanged would fail the test.
        while (NextToken(scanner, *token) != TokenType::END_OF_TEXT) {
        }
      } catch (const std::runtime_error&) {
      }
      failed = failing.happened();
    }
    // Nothing is printed in the run that completes, which also ends the loop.
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::AnyOf("", "out of dynamic memory in yy_create_buffer()\n"))
        << allocation;
  }
}

TEST(TokenRecord, AppendingStopsAtTheCapacityAndACloneIsIndependent) {
  const OwnedToken token(NewTokenRecord(4));
  TokeniseWord(*token, "ez");
  const OwnedToken clone(CloneTokenRecord(*token));
  // Capacity 4 leaves room for three characters: the first "ak" turns "ez" into "eza", and the
  // second finds no room. The clone has the capacity of its source but its own buffers, so the
  // source keeps "ez" in both fields.
  for (int i = 0; i < 2; ++i) AppendTokenNorm(*clone, "ak");
  SetTokenText(*clone, "etxea");
  EXPECT_STREQ(clone->norm, "eza");
  EXPECT_STREQ(clone->text, "etx");
  EXPECT_EQ(clone->type, TokenType::WORD);
  EXPECT_STREQ(token->text, "ez");
  EXPECT_STREQ(token->norm, "ez");
}

TEST(Notation, WordsGoIntoIt) {
  // A capital becomes 9 and its small letter, ñ becomes 8, and dots are dropped, so "." leaves
  // nothing. The É in "Caf\xC9" passes unchanged. Asking for the mark turns only a final r into R:
  // "Ur" gives 9uR, while "ura" stays as it is.
  const std::tuple<const char*, bool, const char*> cases[] = {{"\321ANDU", false, "989a9n9d9u"},
                                                              {"ba\361o", false, "ba8o"},
                                                              {"E.A.J.", false, "9e9a9j"},
                                                              {"1.000", false, "1000"},
                                                              {"Caf\xC9", false, "9caf\xC9"},
                                                              {"Ur", true, "9uR"},
                                                              {"ur", false, "ur"},
                                                              {"ura", true, "ura"},
                                                              {".", true, ""}};
  for (const auto& [word, mark_r, notation] : cases) {
    std::vector<char> buffer(NotationSize(std::string_view(word).size()));
    EXPECT_EQ(ToLexiconNotation(buffer, word, mark_r), notation);
  }
  // Seven characters would fit, but "9a9b9c9" would end in a 9 without its letter, so the output
  // stops after the last whole pair.
  char small[8];
  EXPECT_STREQ(ToLexiconNotationSimple(small, "ABCD").data(), "9a9b9c");
}

TEST(Notation, WordsComeOutOfIt) {
  // A 9 with nothing after it is dropped, and of two in a row one stays as a digit, so 1998 gives
  // 19ñ. The buffer of 6 holds five characters: in "abcdeR" the R is never reached, and the word
  // is not reported as marked.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"9uR", "Ur", true},    {"98an8", "\321an\361", false}, {"1998", "19\361", false},
      {"abc9", "abc", false}, {"abcdeR", "abcde", false},     {"", "", false}};
  for (const auto& [notation, word, r_marked] : cases) {
    char buffer[6];
    // Starts as the opposite of what is expected, so the call must set it in both directions to
    // pass.
    bool marked = !r_marked;
    EXPECT_STREQ(FromLexiconNotation(buffer, notation, marked).data(), word);
    EXPECT_EQ(marked, r_marked) << notation;
  }
}

}  // namespace
