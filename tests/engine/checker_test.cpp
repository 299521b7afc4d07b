/*
 * Checks how words are judged, with small lexicons written to files and loaded for each test. One
 * group of tests compares verdicts, error offsets and analyses with listed values. The other has
 * no such list: it runs CheckPlainWord and the scanner with CheckNextToken over the same generated
 * words and expects both to agree. The main lexicon is shared state reached through
 * GetMainSpeller, so spellers are made after loading, and rounds that load another lexicon unload
 * the last one first.
 */
#include "engine/checker.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "tests/engine/engine_test.h"

namespace {

using enum TokenCheckStatus;
using testing::ElementsAre;

// Loads a few words and adds one user word. A leading 9 marks a word that needs a capital:
// `9bilbo` accepts `Bilbo` and `BILBO`, while `bilbo` gets kNeedsCapital.
class Checker : public test::EngineTest {
 protected:
  Checker() {
    Load({"etxea", "9bilbo", "handia", "ura", "zuri-beltz", "9ipar-amerika", "hamabosteko", "caf\xE9"},
         {{"9excelen", "19excel/en"}, {"9mikelek", "29mikel/ek"}, {"9mikelek", "19mikel/ek"}});
    user.reset(NewUserSpeller(nullptr));
    AddUserWord(user.get(), "Mikel", WordType::kPersonName, true);
    spellers = {GetMainSpeller(), user.get()};
  }

  // Destroyed before the base class unloads the lexicons, because members of a derived class go
  // first.
  OwnedUserSpeller user;
  std::vector<const Speller*> spellers;
  const OwnedToken token{NewTokenRecord(256)};
};

TEST_F(Checker, TokensAreJudgedByTheirType) {
  // Some words pass without being listed: `handi-handia` is correct though the lexicon has just
  // `handia`, but `ur-ura` is not, though `ura` is listed.
  const std::pair<TokenCheckStatus, std::vector<const char*>> cases[] = {
      {kCorrect,
       {"etxea", "Bilbo", "BILBO", "caf\xE9", "Excelen", "Mikelek", "1990eko", "XVeko", "zuri-beltz",
        "IPAR-AMERIKA", "handi-handia", "Handi-handia", "ab@cd", "ab.cd"}},
      {kNeedsCapital, {"bilbo", "bIlbo", "mikelek", "excelen", "ipar-amerika", "bil-bilbo"}},
      {kNotCorrect,
       {"etxe", "Etxea", "ETXEA", "etxea\xE9", "1990ko", "ur-ura", "etxea-handia", "handiak-handia", "IIII",
        "12.5", "E.A.J.-k", "etxea1"}},
      {kNothingToCheck, {"("}},
      {kEndOfText, {""}}};
  for (const auto& [expected, words] : cases) {
    for (const char* word : words) {
      TokeniseWord(*token, word);
      // Starts from a status other than the expected one, so a CheckToken that forgot to write it
      // would fail.
      TokenCheckStatus status = expected == kCorrect ? kNotCorrect : kCorrect;
      // The return value is false just for the two kinds of error; a bracket or the end of the
      // text counts as no error.
      EXPECT_EQ(CheckToken(spellers, *token, status), expected != kNotCorrect && expected != kNeedsCapital)
          << word;
      EXPECT_EQ(status, expected) << word;
    }
  }

  // These two types are set by hand. Their verdict lies in the return value alone, and the status
  // must keep the value it had before the call.
  for (const TokenType type : {TokenType::MORVA_TERDI, TokenType::MORVA_TOKENIZER_ERROR}) {
    SetTokenType(*token, type);
    TokenCheckStatus status = kNeedsCapital;
    EXPECT_EQ(CheckToken(spellers, *token, status), type != TokenType::MORVA_TERDI);
    EXPECT_EQ(status, kNeedsCapital);
  }
}

TEST_F(Checker, ErrorsAreFoundOneAfterAnother) {
  MorvaTokeniser scanner("(etxea) Mikelek Excelen t'erdi, ura.");
  std::vector<std::uint32_t> offsets;
  while (FindNextError(*GetMainSpeller(), scanner, *token)) offsets.push_back(token->offset);
  // `(etxea) ` fills offsets 0 to 7, so `Mikelek` starts at 8, and `t'erdi` at 24. `Mikelek` is an
  // error here because the user speller, which has `Mikel`, is not asked.
  EXPECT_THAT(offsets, ElementsAre(8, 24));
  EXPECT_EQ(token->type, TokenType::END_OF_TEXT);
}

TEST_F(Checker, TheFirstSpellerWithAnalysesFillsTheRecords) {
  // The word has two analyses: room for one cuts the list short, and room for three leaves a
  // record unused.
  for (const int room : {1, 3}) {
    const test::Records records(room);
    TokeniseWord(*records.tokens[0], "Mikelek");
    // The main speller finds none, so the analyses below come from the second speller in the list.
    EXPECT_EQ(AnalyseToken(*GetMainSpeller(), records.tokens), 0);
    const test::Words analyses = records.Texts(AnalyseToken(spellers, records.tokens));
    EXPECT_EQ(analyses.size(), room == 1 ? 1U : 2U);
    // Either analysis may come first, so the test does not fix which one fills a single record.
    EXPECT_THAT(analyses, testing::IsSubsetOf({"29mikel/ek", "19mikel/ek"}));
  }
}

// Holds the shortcut for plain words to the scanner's token and CheckToken, on three kinds of lexicon: one of
// stems and endings like the yardstick's, of both forms; one with flag diacritics, epsilons and symbols of
// several characters; and the sample lexicon. The words are its own, misspelled ones, and random ones, in
// every case pattern; those that are not plain must be left to the scanner.
class PlainWords : public test::EngineTest {
 protected:
  // Has 18 letters, a number that the random words in the test below repeat as a literal; the two
  // must change together.
  static constexpr const char* kLetters = "abdegiklmnoprstuxz";

  // Needs at least three words, since the second and third become user words. For a list made from
  // `etxe` these are `Etxe` and `etxeE`.
  void ExpectShortcutAgrees(const std::vector<std::string>& words) {
    OwnedUserSpeller user(NewUserSpeller(nullptr));
    ASSERT_NE(user, nullptr);
    AddUserWord(user.get(), words.at(1), WordType::kCommonNoun, true);
    AddUserWord(user.get(), words.at(2), WordType::kPlaceName, true);
    const std::vector<const Speller*> spellers = {GetMainSpeller(), user.get()};
    const OwnedToken token(NewTokenRecord(256));
    for (const std::string& word : words) {
      SCOPED_TRACE(word);
      MorvaTokeniser scanner(word);
      TokenCheckStatus expected = kNothingToCheck;
      // Returns true for an error, the reverse of CheckPlainWord, hence the negation in the
      // comparison below.
      const bool wrong = CheckNextToken(spellers, scanner, *token, expected);
      TokenCheckStatus status = kNothingToCheck;
      const std::optional<bool> correct = CheckPlainWord(spellers, word, status);
      // The shortcut sees the whole string, so it may judge only what the scanner would also take
      // as one word.
      const bool whole_word = token->type == TokenType::WORD && token->length == word.size();
      // No value means that the shortcut declines. That is allowed for words that are not plain or
      // are too long, and the status must then be untouched; a plain word of fitting length has to
      // be judged.
      if (!correct) {
        EXPECT_TRUE(!IsPlainWord(word) || word.size() > kLongestPlainWord);
        EXPECT_EQ(status, kNothingToCheck);
        continue;
      }
      ++judged_[status];
      EXPECT_TRUE(whole_word);
      EXPECT_EQ(*correct, !wrong);
      EXPECT_EQ(status, expected);
    }
  }

  // Each word in several case patterns, some misspelled, and with a few bytes that are not plain letters.
  static std::vector<std::string> Variants(const std::vector<std::string>& words, std::mt19937& random) {
    std::vector<std::string> variants;
    // Takes a copy, which is changed in place below. Each word gives six variants, and two long
    // ones follow at the end, so 40 words become 242. Words must not be empty, as their first and
    // last letters are read.
    for (std::string word : words) {
      variants.push_back(word);
      variants.push_back(static_cast<char>(std::toupper(word[0])) + word.substr(1));
      variants.push_back(word + static_cast<char>(std::toupper(word.back())));
      std::string capitals = word;
      for (char& c : capitals) c = static_cast<char>(std::toupper(c));
      variants.push_back(capitals);
      // May draw the letter that was there already, so this variant is not misspelled every time.
      word[random() % word.size()] = kLetters[random() % std::strlen(kLetters)];
      variants.push_back(word);
      // Goes into the word as already changed above, and before its last letter at the latest.
      word.insert(random() % word.size(), 1, "-9.\xF1 '"[random() % 6]);
      variants.push_back(word);
    }
    // The longest word that the shortcut must still judge, and then one letter more, which it must
    // decline.
    variants.push_back(std::string(kLongestPlainWord, 'a'));
    variants.push_back(std::string(kLongestPlainWord + 1, 'a'));
    return variants;
  }

  // How often each verdict came, so that the words are seen to reach all of them.
  std::map<TokenCheckStatus, int> judged_;
};

TEST_F(PlainWords, AreJudgedAsTheScannerAndTheCheckerJudgeThem) {
  // A fixed seed repeats the same words in each run. An added or moved draw changes all the words
  // after it.
  std::mt19937 random(20270104);
  const auto random_word = [&] {
    std::string word;
    for (std::size_t length = 1 + random() % 9; word.size() < length;) word += kLetters[random() % 18];
    return word;
  };

  // Stems and endings, joined by a boundary that the words do not show.
  std::vector<std::string> stems;
  for (int i = 0; i < 40; ++i) stems.push_back(random_word());
  const std::vector<std::string> endings = {"", "a", "ak", "aren", "etan", "ko", "tik"};
  // Lives outside the loop, so the second round also tries the 40 words of the first, against a
  // network built with newly drawn endings.
  std::vector<std::string> words;
  for (const netwriter::Form form : {netwriter::Form::standard, netwriter::Form::compacted}) {
    test::Paths paths;
    for (const std::string& stem : stems) {
      const std::string ending = endings[random() % endings.size()];
      // Some are names, which have a capital.
      const std::string name = random() % 4 == 0 ? "9" : "";
      netwriter::Labels path = netwriter::Same(platform::from_windows_1252(name + stem));
      path.push_back({u"+", netwriter::kEpsilon});
      for (const netwriter::Label& label : netwriter::Same(platform::from_windows_1252(ending)))
        path.push_back(label);
      paths.push_back(path);
      // Leaves out the 9 of a name, so the word in small letters leads to kNeedsCapital and its
      // capitalised variant to kCorrect.
      words.push_back(stem + ending);
    }
    const std::string main =
        test::Windows1252(folder.Write("main", test::NetworkFile(paths, {.form = form})));
    ASSERT_EQ(LoadLexicons(main.c_str(), Write("b", {"etxea"}).c_str(), nullptr), LoadResult::kLoaded);
    ExpectShortcutAgrees(Variants(words, random));
    UnloadLexicons();
  }

  // Flags, epsilons on either side, and symbols of several characters on the side that words are read on.
  const test::Paths paths = {
      {{u"@P.A.x@", u"@P.A.x@"}, {u"e", u"e"}, {u"tx", u"tx"}, {u"e", u"e"}, {u"@R.A.x@", u"@R.A.x@"}},
      {{u"@P.A.y@", u"@P.A.y@"},
       {u"e", u"e"},
       {u"tx", u"t"},
       {netwriter::kEpsilon, u"x"},
       {u"a", u"a"},
       {u"@R.A.x@", u"@R.A.x@"}},
      {{u"a", u"a"}, {u"+Noun", netwriter::kEpsilon}, {u"b", u"b"}, {netwriter::kEpsilon, u"a"}},
      {{u"9", u"9"}, {u"z", u"z"}, {u"u", u"u"}, {u"ri", u"ri"}}};
  const std::string main = test::Windows1252(folder.Write("main", test::NetworkFile(paths)));
  ASSERT_EQ(LoadLexicons(main.c_str(), Write("b", {"etxea"}).c_str(), nullptr), LoadResult::kLoaded);
  // `etxe`, `aba` and `zuri` follow the first, third and last path, `zuri` lacking its capital.
  // `ab` stops before the final `a`, and `zur` inside the symbol `ri`. The second path spells
  // `etxa`, but sets its flag to y where x is required, so it must not be accepted.
  ExpectShortcutAgrees(Variants({"etxe", "etxea", "etea", "aba", "ab", "zuri", "zur", "txe"}, random));
  UnloadLexicons();

#ifdef SAMPLE_LEXICON_FOLDER
  const std::filesystem::path sample(SAMPLE_LEXICON_FOLDER);
  const auto path_of = [&](const char* name) { return test::Windows1252(sample / name); };
  ASSERT_EQ(LoadLexicons(path_of("Tzelko2.lex").c_str(), path_of("Tzelko2b.lex").c_str(),
                         path_of("Tzelko2a.lex").c_str()),
            LoadResult::kLoaded);
  std::vector<std::string> sample_words;
  std::ifstream text(std::filesystem::path(SAMPLE_TEXT));
  for (std::string word; text >> word;) {
    while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back()))) word.pop_back();
    // A piece made of punctuation alone is empty by now and is skipped, since Variants needs at
    // least one letter.
    if (!word.empty()) sample_words.push_back(word);
  }
  for (int i = 0; i < 50; ++i) sample_words.push_back(random_word());
  ExpectShortcutAgrees(Variants(sample_words, random));
#endif
  // Agreement alone would also hold if the shortcut declined nearly everything. The counts add up
  // over all the lexicons above, and each verdict must have come more than 20 times.
  for (const TokenCheckStatus verdict : {kCorrect, kNotCorrect, kNeedsCapital}) {
    EXPECT_GT(judged_[verdict], 20) << static_cast<int>(verdict);
  }
}

}  // namespace
