/*
 * Checks how corrections are found, filtered, scored, put in order and given the shape of the
 * misspelt word. An edit generator hands candidates to a callback, which keeps those that a
 * speller accepts together with a score from the trigram table; the best then fill the token
 * records. Forms known to network A as common errors are answered through the analysis they share
 * with the main lexicon. Most tests load a small lexicon and compare the texts that come back.
 */
#include "engine/suggestions.h"

#include "engine/candidates.h"
#include "engine/tokeniser.h"
#include "engine/trigrams.h"
#include "tests/engine/engine_test.h"

namespace {

using test::Words;
using testing::ElementsAre;

class Suggesting : public test::EngineTest {
 protected:
  // The first record carries the word in and does not count towards room, so even a room of 0
  // leaves a place to tokenise it. The main speller goes before the user's.
  static Words Suggest(const char* word, std::size_t room = 5, const Speller* user = nullptr) {
    std::vector<const Speller*> spellers = {GetMainSpeller()};
    if (user) spellers.push_back(user);
    const test::Records records(room);
    TokeniseWord(*records.tokens[0], word);
    return records.Texts(SuggestForToken(spellers, records.tokens));
  }

  static void ExpectSuggestions(std::initializer_list<std::pair<const char*, Words>> cases) {
    for (const auto& [word, suggestions] : cases) EXPECT_EQ(Suggest(word), suggestions) << word;
  }
};

TEST(EditGenerator, OffersEachEditInOrderUntilAskedToStop) {
  struct Receiver final : Morva::DamerauCallback {
    bool OnCandidate(const std::string&, const std::string& candidate, std::uint32_t weight) override {
      // A star marks a weight other than 100, which here falls on replacements alone. The
      // candidate is noted before the answer, so the one that asks to stop is also seen.
      seen += candidate + (weight == 100 ? " " : "* ");
      return candidate != last;
    }
    std::string last;
    std::string seen;
  };
  // Insertions come first, then deletions, replacements and swaps. A "-" is never offered, so
  // those cases run to the end. Deleting the only letter of "a" offers an empty candidate, seen as
  // two blanks in a row. A stop at an insertion or deletion ends the list at once, while one at
  // the swap bac still lets acb through.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"abc", "bac", "xabc axbc abxc abcx bc ac ab xbc* axc* abx* bac acb "},
      {"abc", "axbc", "xabc axbc "},
      {"abc", "bc", "xabc axbc abxc abcx bc "},
      {"a", "-", "xa ax  x* "},
      {"", "-", "x "}};
  for (const auto& [word, last, seen] : cases) {
    Receiver receiver;
    receiver.last = last;
    EditOperationGenerator{.alphabet = "x"}.Generate(word, receiver);
    EXPECT_EQ(receiver.seen, seen);
  }
}

TEST_F(Suggesting, EditsAreGivenTheShapeOfTheWord) {
  // "hamabosteko" and "hirugarrena" stand in for numbers: "1990ko" is searched as a word,
  // corrected to hamabosteko and given back its digits as "1990eko". In the same way "5.e" becomes
  // "5.a". "ETXEAAA" is two edits from ETXEA and gets nothing, and "bilbu" gets nothing because
  // the entry demands a capital.
  Load({"etxea", "9bilbo", "ba8o", "9e9a9jren", "hamabosteko", "hirugarrena", "ez da", "zuri-beltz"},
       {{"9mikel", "29mikel/"}});
  ExpectSuggestions({{"etxeaa", {"etxea"}},
                     {"Etxae", {"Etxea"}},
                     {"ETXEAAA", {}},
                     {"ETXEAA", {"ETXEA"}},
                     {"ETXA", {"ETXEA"}},  // An acronym at first.
                     {"Bilbu", {"Bilbo"}},
                     {"bilbu", {}},
                     {"bano", {"ba\361o"}},
                     {"BANO", {"BA\321O"}},
                     {"EAJen", {"EAJren"}},
                     {"1990ko", {"1990eko"}},
                     {"XVko", {"XVeko"}},
                     {"5.e", {"5.a"}},
                     {"ezda", {"ez da"}},
                     {"zuribeltz", {"zuri-beltz"}},
                     {"t'erdi", {"eta erdi"}},
                     {"T\222erdiak", {"Eta erdiak"}}});
  // The fixed answer to t'erdi, which needs no lexicon entry, also has to fit in the room given.
  EXPECT_EQ(Suggest("t'erdi", 0), Words{});

  const OwnedUserSpeller user(NewUserSpeller(nullptr));
  InsertUserKey(user.get(), "29mikel");
  EXPECT_THAT(Suggest("Mikl", 5, user.get()), ElementsAre("Mikel"));
}

TEST_F(Suggesting, CommonErrorsComeInPlaceOfEdits) {
  // "bilbao" and "9bilbo" share the analysis "bilbo+N", and that leads from the error to Bilbo;
  // "bilbaa", one edit away, is not offered. "ez_" becomes a separate "ez", with the rest looked
  // up as for "ez dakit". The analyses of "utsa" lead only to an empty word and a bare capital
  // mark, so edits are used after all and find "hutsa".
  Load({{"9bilbo", "bilbo+N"},
        {"dakit", "jakin+1"},
        {"ura", "ur+A"},
        {"9ura", "ur+B"},
        {"", "nothing"},
        {"9", "mark"},
        "bilbaa",
        "hutsa",
        "hamar"},
       {},
       {{"bilbao", "bilbo+N"},
        {"bilb", "bilbo+N"},
        {"eztakit", "ez_jakin+1"},
        {"ezal", "ez_al"},
        {"ezote", "ez_ote+X"},
        {"hura", "ur+A"},
        {"hura", "ur+B"},
        {"utsa", "nothing"},
        {"utsa", "mark"},
        {"hamabostx", "hamar"}});
  ExpectSuggestions({{"bilbao", {"Bilbo"}},
                     {"Bilbao", {"Bilbo"}},
                     {"BILBAO", {"BILBO"}},
                     {"BILB", {"BILBO"}},
                     {"eztakit", {"ez dakit"}},
                     {"EZTAKIT", {"EZ DAKIT"}},
                     {"Ezal", {"Ez al"}},
                     {"ezote", {}},
                     {"hura", {"ura"}},
                     {"utsa", {"hutsa"}},
                     {"15x", {"15"}}});
}

TEST_F(Suggesting, AnEmptyWordIsNeverSuggested) {
  Load({{"", "x"}, "o"});
  // Deleting the "a" gives the empty word, which this lexicon holds; it must not take up the only
  // place.
  EXPECT_THAT(Suggest("a", 1), ElementsAre("o"));
  // The list ends with a null pointer and must be given back through FreeSuggestionList.
  char** words = SuggestWords(*GetMainSpeller(), "a");
  EXPECT_STREQ(words[0], "o");
  EXPECT_EQ(words[1], nullptr);
  FreeSuggestionList(words);
}

TEST_F(Suggesting, ScoresWeighTrigramsByEditAndLength) {
  Load({"abx", "abcd", "ab", "bac", "abq", "xy"});
  AllocTrigramTable();
  // A row is three characters, blanks marking the word's edges, and a count. For abcd the sum is
  // 1+4+5+90 = 100, times 100 for an insertion, divided by 3, plus 1: 3334. For abx it is 1+2+3 =
  // 6, times 200 for a replacement, plus 1: 1201. The trigrams abq and "bq " are not in the table,
  // and abq is left with the bare 1.
  LoadTrigramTable(
      " ab 1\r\nabx 2\r\nbx  3\r\nabc 4\r\nbcd 5\r\ncd  90\r\nab  500\r\n"
      " ba 1\r\nbac 1\r\nac  1\r\n xy 1\r\nxy  1\r\n");
  const auto scores = [](const std::string& word) {
    SaveCorrectSuggestions receiver(*GetMainSpeller(), false);
    GetMainSpeller()->search.Generate(word, receiver);
    Words scored;
    // The receiver keeps candidates in the order they were generated; sorting by score happens
    // later.
    for (const auto& [candidate, score] : receiver.suggestions) {
      scored.push_back(candidate + "=" + std::to_string(score));
    }
    return scored;
  };
  // The divisor of ab is -1, which wraps, and that of xy is 0, which counts as 1.
  EXPECT_THAT(scores("abc"), ElementsAre("abcd=3334", "ab=1", "abq=1", "abx=1201", "bac=301"));
  EXPECT_THAT(scores("xx"), ElementsAre("xy=401"));
  // ab and abq tie at 1, and the one found first takes the last of the four places.
  EXPECT_THAT(Suggest("abc", 4), ElementsAre("abcd", "abx", "bac", "ab"));
}

TEST_F(Suggesting, EqualScoresKeepTheirOrderHoweverMany) {
  Words words;
  // The letter q is left out because it would give "qqq" in all three groups.
  for (char letter = 'a'; letter < 'q'; ++letter) words.push_back(letter + std::string("qq"));
  for (char letter = 'a'; letter < 'q'; ++letter) words.push_back(std::string("q") + letter + "q");
  for (char letter = 'a'; letter < 'q'; ++letter) words.push_back(std::string("qq") + letter);
  test::Entries main;
  // Entries go in backwards, so the expected order cannot come from the lexicon. An unstable sort
  // can keep the order of a few equal items by chance; 48 make that unlikely.
  for (auto word = words.rbegin(); word != words.rend(); ++word) main.emplace_back(word->c_str());
  Load(main);
  EXPECT_EQ(Suggest("qq", 50), words);
}

}  // namespace
