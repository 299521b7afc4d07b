#include "engine/checker.h"

#include "tests/engine/engine_test.h"

namespace {

using enum TokenCheckStatus;
using testing::ElementsAre;

class Checker : public test::EngineTest {
 protected:
  Checker() {
    Load({"etxea", "9bilbo", "handia", "ura", "zuri-beltz", "9ipar-amerika", "hamabosteko", "caf\xE9"},
         {{"9excelen", "19excel/en"}, {"9mikelek", "29mikel/ek"}, {"9mikelek", "19mikel/ek"}});
    user.reset(NewUserSpeller(nullptr));
    AddUserWord(user.get(), "Mikel", WordType::kPersonName, true);
    spellers = {GetMainSpeller(), user.get()};
  }

  OwnedUserSpeller user;
  std::vector<const Speller*> spellers;
  const OwnedToken token{NewTokenRecord(256)};
};

TEST_F(Checker, TokensAreJudgedByTheirType) {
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
      TokenCheckStatus status = expected == kCorrect ? kNotCorrect : kCorrect;
      EXPECT_EQ(CheckToken(spellers, *token, status), expected != kNotCorrect && expected != kNeedsCapital)
          << word;
      EXPECT_EQ(status, expected) << word;
    }
  }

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
  EXPECT_THAT(offsets, ElementsAre(8, 24));
  EXPECT_EQ(token->type, TokenType::END_OF_TEXT);
}

TEST_F(Checker, TheFirstSpellerWithAnalysesFillsTheRecords) {
  for (const int room : {1, 3}) {
    const test::Records records(room);
    TokeniseWord(*records.tokens[0], "Mikelek");
    EXPECT_EQ(AnalyseToken(*GetMainSpeller(), records.tokens), 0);
    const test::Words analyses = records.Texts(AnalyseToken(spellers, records.tokens));
    EXPECT_EQ(analyses.size(), room == 1 ? 1U : 2U);
    EXPECT_THAT(analyses, testing::IsSubsetOf({"29mikel/ek", "19mikel/ek"}));
  }
}

}  // namespace
