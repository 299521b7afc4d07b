/*
 * Checks which words of a text are reported, where, and how a host gets through a long text in
 * several calls. ReportsOn plays that host: it resumes where the last answer ended and gathers the
 * reports, which ExpectReports compares with fixed lists. RandomText writes a text and its
 * expected reports side by side, from a seed, so that a failure can be repeated. Options, lists
 * and open dictionaries belong to the session and stay in force from one call to the next within a
 * test, so several tests depend on the order of their steps.
 */
#include <random>

#include "tests/speller/speller_test.h"

namespace test {
namespace {

// Start and length count units of the host's text, optional hyphens inside the word included.
// GoogleTest finds PrintTo by the argument's type and uses it to show reports that differ.
struct Report {
  SpellerStatus status;
  std::size_t start;
  std::size_t length;

  bool operator==(const Report&) const = default;
  friend void PrintTo(const Report& report, std::ostream* out) {
    *out << "status " << report.status << " at " << report.start << '+' << report.length;
  }
};
using Reports = std::vector<Report>;

constexpr SpellerStatus kFine = SPELLER_STATUS_NO_ERRORS;
constexpr SpellerStatus kUnknown = SPELLER_STATUS_UNKNOWN_WORD;
constexpr SpellerStatus kMixedCase = SPELLER_STATUS_CAPITALISATION;
constexpr SpellerStatus kRepeated = SPELLER_STATUS_REPEATED_WORD;

class Verify : public SpellerTest {
 protected:
  // All that a host is told when it resumes until nothing is left.
  Reports ReportsOn(std::u16string_view text) const {
    Reports reports;
    for (std::size_t start = 0; start < text.size();) {
      // Later calls say that they continue, so that a word can still be found to repeat the last
      // one of the call before.
      const Checked checked =
          session.Verify(text, start, start == 0 ? SPELLER_STATE_NEW : SPELLER_STATE_CONTINUED);
      // An answer that does not move forward would make this loop endless, and one past the end
      // would put the next start outside the text.
      if (checked.error != SPELLER_OK || checked.resume_at <= start || checked.resume_at > text.size()) {
        ADD_FAILURE() << "answer " << checked.error << ", from " << start << " to " << checked.resume_at;
        break;
      }
      if (checked.status != kFine)
        reports.push_back({checked.status, checked.error_start, checked.error_length});
      start = checked.resume_at;
    }
    return reports;
  }

  void ExpectReports(std::initializer_list<std::pair<std::u16string, Reports>> cases) const {
    for (const auto& [text, reports] : cases) EXPECT_EQ(ReportsOn(text), reports) << Shown(text);
  }
};

// A text of right and wrong words, and what has to be reported of it. No word is like its neighbours unless
// that is meant, and no part of a word is a word, so one that is judged twice or in pieces is reported too.
class RandomText {
 public:
  // Even seeds make about one word in 4 wrong, which ends calls early; odd seeds make one in 60
  // wrong, which leaves long stretches without an error.
  explicit RandomText(unsigned seed) : random_(seed), one_error_in_(seed % 2 == 0 ? 4 : 60) {
    for (int piece = 1; text.size() < 900; ++piece) {
      AddPiece();
      // Only a space lets a long text be cut, so there has to be one now and then.
      text += piece % 3 == 0 ? u" "
                             : Pick({u" ", u" ", u"  ", u"\t", u"\r\n", u"'", u" \u00AD ", u" - ", u" ... "});
      // Up to 299 spaces can be more than a whole window of 256 units, so a call may find no word
      // at all.
      if (OneIn(80)) text.append(random_() % 300, u' ');
    }
    AddPiece();
  }

  std::u16string text;
  Reports reports;

 private:
  bool OneIn(unsigned n) { return random_() % n == 0; }
  const char16_t* Pick(std::initializer_list<const char16_t*> choices) {
    return choices.begin()[random_() % choices.size()];
  }

  void AddPiece() {
    if (OneIn(25)) {
      // One word is taken from the list and written twice, so only the second copy is reported.
      const std::u16string word = NextWord();
      AddWord(word, kFine);
      text += u' ';
      AddWord(word, kRepeated);
      return;
    }
    if (OneIn(5)) text += Pick({u"(", u"\"", u"«", u"[(", u"“"});
    AddRightOrWrongWord();
    if (OneIn(10)) {
      text += Pick({u",", u"!", u")("});
      AddRightOrWrongWord();
    }
    if (OneIn(3)) text += Pick({u",", u".", u"...", u".......", u")", u"!", u"?»", u").", u"”;"});
  }

  // Going round the list in order keeps neighbours different: calls 0 to 6 give the seven words,
  // and call 7 starts again with the first.
  std::u16string NextWord() {
    constexpr const char16_t* kWords[] = {u"etxea",     u"bi",     u"handia", u"Bilbo",
                                          u"andereñoa", u"mendia", u"bat"};
    return kWords[words_++ % std::size(kWords)];
  }

  void AddRightOrWrongWord() {
    if (OneIn(one_error_in_)) {
      AddWord(Pick({u"q", u"etxeq", u"Bilbq", u"handiaqqqqqqqqqqqqqqqqqqqq"}), kUnknown);
    } else {
      AddWord(NextWord(), kFine);
    }
  }

  // The start is taken after the leading optional hyphens and the length before the trailing ones,
  // so a report covers only the hyphens between letters. "etxeq" with two of them inside has
  // length 7.
  void AddWord(std::u16string_view word, SpellerStatus status) {
    AddOptionalHyphens();
    const std::size_t start = text.size();
    for (const char16_t letter : word) {
      if (text.size() > start) AddOptionalHyphens();
      text += letter;
    }
    if (status != kFine) reports.push_back({status, start, text.size() - start});
    AddOptionalHyphens();
  }

  void AddOptionalHyphens() {
    if (OneIn(15)) text += Pick({u"\u00AD", u"\x1F", u"\u00AC", u"\x97", u"\u00AD\x1F", u"\x1F\x1F\x1F"});
  }

  std::mt19937 random_;
  unsigned one_error_in_;
  std::size_t words_ = 0;
};

TEST_F(Verify, AHostThatResumesHasEveryWordJudgedOnceAndWhole) {
  SetOptions(SPELLER_OPT_FIND_REPEATED_WORDS);
  for (unsigned seed = 0; seed < 100; ++seed) {
    const RandomText random(seed);
    ASSERT_EQ(ReportsOn(random.text), random.reports) << "seed " << seed << ": " << Shown(random.text);
  }
}

// A window with nothing to clean is checked as it stands. A tab after every space gives each window something
// to clean, so that it takes the longer way, and is read as a space: the reports are those of the text
// without the tabs, in its own places.
TEST_F(Verify, AWindowIsJudgedAlikeWhetherOrNotItNeedsCleaning) {
  SetOptions(SPELLER_OPT_FIND_REPEATED_WORDS);
  for (unsigned seed = 0; seed < 60; ++seed) {
    const RandomText random(seed);
    std::u16string tabbed = u"\t";
    // Unit i of the text is at i + tabs_before[i] in the tabbed one. For "a b" the tabbed text is
    // tab, a, space, tab, b and the counts begin 1, 1, 2, which puts b at 2 + 2 = 4.
    std::vector<std::size_t> tabs_before = {1};  // For each unit of the text, the tabs before it.
    for (const char16_t unit : random.text) {
      tabs_before.push_back(tabs_before.back());
      tabbed += unit;
      if (unit == u' ') {
        tabbed += u'\t';
        ++tabs_before.back();
      }
    }
    Reports untabbed = ReportsOn(tabbed);
    for (Report& report : untabbed) {
      const auto unit = std::ranges::find_if(tabs_before, [&, i = std::size_t{0}](std::size_t tabs) mutable {
        return i++ + tabs == report.start;
      });
      ASSERT_NE(unit, tabs_before.end()) << "seed " << seed << " at " << report.start;
      // Only the start is converted. Tabs are put in after spaces, and a reported word has no
      // space inside, so its length is the same in both texts.
      report.start = unit - tabs_before.begin();
    }
    ASSERT_EQ(untabbed, ReportsOn(random.text)) << "seed " << seed << ": " << Shown(random.text);
  }
}

// Whether a window needs cleaning is asked of each of its units, the first and the last among them: here an
// optional hyphen, which cleaning takes out, and Windows quotes, which it reads as spaces.
TEST_F(Verify, AUnitToCleanIsFoundWhereverItIsInTheWindow) {
  ExpectReports({{u"\u0097etxea", {}},
                 {u"etx\u0097ea", {}},
                 {u"etxea\u0097", {}},
                 {u"\u0091etxea", {}},
                 {u"etxea\u0092", {}}});
}

TEST_F(Verify, AnyTextIsGotThroughWithReportsInsideItAndInOrder) {
  constexpr std::u16string_view kUnits = u"     aabtizeXIB19.,:()!?-@/'\"\t\n\x1F\u00AD\x97ñé€’ж\xD800";
  SetOptions(SPELLER_OPT_FIND_REPEATED_WORDS);
  std::mt19937 random(1);
  for (int round = 0; round < 60; ++round) {
    // Leaving out the spaces makes runs that are longer than any word.
    const std::u16string_view units = kUnits.substr(round % 6);
    std::u16string text(random() % 400, u' ');
    for (char16_t& unit : text) unit = units[random() % units.size()];
    std::size_t end = 0;
    for (const Report& report : ReportsOn(text)) {
      // A report may begin where the one before ended but not earlier, so they can neither overlap
      // nor go back.
      ASSERT_TRUE(report.start >= end && report.length > 0) << "round " << round << " at " << report.start;
      end = report.start + report.length;
    }
    ASSERT_LE(end, text.size()) << "round " << round;
  }
}

TEST_F(Verify, TheTokenThatIsWrongIsReported) {
  // The last case gives its length, 17, because a plain literal would end at the zero inside it.
  // Neither the "q" nor the "etxeq" after that zero is reported.
  ExpectReports({
      {u"zuri-beltz handi-handia 1990eko Linux ab.cd/x", {}},
      {u"bi..", {}},
      {u"ez da bat...", {}},
      {u"(etxeq),", {{kUnknown, 1, 5}}},
      {u"etxeq-edo", {{kUnknown, 0, 5}, {kUnknown, 6, 3}}},
      {u"bat etxeж bi", {{kUnknown, 4, 5}}},
      {u"bat etxea\u0080 andereñoa", {{kUnknown, 4, 6}}},
      {u"bilbo BILBO Bilbq BILBQ", {{kUnknown, 0, 5}, {kUnknown, 12, 5}, {kUnknown, 18, 5}}},
      {u"bIlbo BiLbo ETxea", {{kMixedCase, 0, 5}, {kMixedCase, 6, 5}, {kMixedCase, 12, 5}}},
      {u"\u00ADet\u00AD\x1Fxeq\u00AD bat", {{kUnknown, 1, 7}}},
      {u"bat\u00AD\tetxeq", {{kUnknown, 5, 5}}},
      {std::u16string(u"bat etxea\0q etxeq", 17), {}},
  });
}

TEST_F(Verify, OverlongRunsPassUnchecked) {
  const auto run = [](std::size_t length) { return std::u16string(length, u'q'); };
  // A run of 64 is still judged as a word. In the third case the run starts at 4 and its first 65
  // units pass, so what is reported is the rest, 5 units from 4 + 65 = 69.
  ExpectReports({
      {run(64), {{kUnknown, 0, 64}}},
      {run(65), {}},
      {u"bat " + run(70), {{kUnknown, 69, 5}}},
      {run(256) + u" etxeq", {}},
  });
}

TEST_F(Verify, OneCallEndsAfterTheLastWholeWordOfItsWindow) {
  // In the fifth case "bi" ends at 252 and "handia" would run from 253 to 259, over the window's
  // end at 256, so it is left for the next call. In the last case "handia" ends at exactly 256 and
  // is taken.
  const std::pair<std::u16string, std::size_t> cases[] = {
      {u"", 0},
      {u"etxeq bat", 5},
      {u"bat\u00AD\u00AD bi", 8},
      {std::u16string(300, u' '), 256},
      {std::u16string(250, u' ') + u"bi handia bat", 252},
      {std::u16string(250, u' ') + u"handia", 256},
  };
  for (const auto& [text, end] : cases) EXPECT_EQ(session.Verify(text).resume_at, end) << Shown(text);
}

TEST_F(Verify, EachOptionAcceptsItsKindOfUnknownWord) {
  const std::pair<SpellerOptions, const char16_t*> kinds[] = {
      {SPELLER_OPT_IGNORE_ALL_CAPITALS, u"ÑAKA"},    {SPELLER_OPT_IGNORE_WORDS_WITH_DIGITS, u"ab1c"},
      {SPELLER_OPT_IGNORE_ROMAN_NUMERALS, u"IIII"},  {SPELLER_OPT_IGNORE_SINGLE_LETTERS, u"q"},
      {SPELLER_OPT_IGNORE_CAPITAL_INITIAL, u"Ñaka"},
  };
  for (const auto& [option, word] : kinds) {
    // The word has to be refused first, to show that its acceptance below is owed to the option.
    SetOptions(SPELLER_OPT_NO_EFFECT);
    EXPECT_FALSE(session.Accepts(word)) << Shown(word);
    SetOptions(option);
    EXPECT_TRUE(session.Accepts(word)) << Shown(word);
    EXPECT_FALSE(session.Accepts(u"ñAka")) << Shown(word);
  }
}

TEST_F(Verify, AWordThatIsLetPassDoesNotHideTheNextOne) {
  SetOptions(SPELLER_OPT_IGNORE_ALL_CAPITALS);
  ASSERT_EQ(Add(Builtin(SPELLER_LIST_IGNORE_ALWAYS), u"qq"), SPELLER_OK);
  ExpectReports({{u"ABC,etxeq", {{kUnknown, 4, 5}}}, {u"(qq)(etxeq) qq", {{kUnknown, 5, 5}}}});
}

TEST_F(Verify, ARepetitionIsAWordEqualToTheOneBefore) {
  ExpectReports({{u"bat bat", {}}});
  SetOptions(SPELLER_OPT_FIND_REPEATED_WORDS);
  // Capitals count in the comparison, as "Bilbo BILBO" shows, and an unknown word is reported as
  // unknown even when it is repeated.
  ExpectReports({
      {u"bat bat bat", {{kRepeated, 4, 3}, {kRepeated, 8, 3}}},
      {u"bat bat!", {{kRepeated, 4, 3}}},
      {u"ez ezagutu ez", {}},
      {u"(bat) (bi) - - ! !", {}},
      {u"Bilbo BILBO", {}},
      {u"qq qq", {{kUnknown, 0, 2}, {kUnknown, 3, 2}}},
  });
  for (const std::uint32_t state :
       {SPELLER_STATE_NEW, SPELLER_STATE_CONTINUED, SPELLER_STATE_STARTS_SENTENCE, SPELLER_STATE_EDITED}) {
    // Makes "bat" the last word seen before each state is tried; only a call that continues may
    // hold the next "bat" against it.
    session.Verify(u"bi bat");
    EXPECT_EQ(session.Verify(u"bat", 0, state).status, state == SPELLER_STATE_CONTINUED ? kRepeated : kFine);
  }
}

TEST_F(Verify, AUserDictionaryCountsOnlyWhenItIsHandedIn) {
  OpenFile("user.dic", "Zumaia|{mota:1}\r\nlur|{mota:3}\r\ncaf\xE9|{mota:7}\r\n");
  ExpectReports({{u"zUMAIA Zumaiako lurra café", {}}, {u"lura caféa", {{kUnknown, 0, 4}, {kUnknown, 5, 5}}}});
  // The dictionary stays open here; it is only no longer among the lexicons passed with the call.
  session.lexicons = {main_lexicon};
  EXPECT_FALSE(session.Accepts(u"Zumaia"));
  EXPECT_FALSE(session.Accepts(u"lurra"));
}

TEST_F(Verify, DeclinedFormsComeFromTheFirstEighteenDictionariesOnly) {
  for (int i = 0; i < 19; ++i) OpenFile(NumberedWord(i), NumberedWord(i) + "|{mota:3}\r\n");
  // "waar" comes from the eighteenth file and "waas" from the nineteenth, whose word is accepted
  // as it stands but not with an ending.
  EXPECT_TRUE(session.Accepts(u"waarko"));
  EXPECT_FALSE(session.Accepts(u"waasko"));
  EXPECT_TRUE(session.Accepts(u"waas"));
}

TEST_F(Verify, AnExcludedWordIsUnknownWhateverElseAcceptsIt) {
  OpenFile("user.dic", "etxea\r\n");
  const LexiconHandle excluded = OpenFile("excluded.dic", "etxea\r\n", SPELLER_LEXICON_EXCLUSION);
  ASSERT_EQ(AddChange(SPELLER_LIST_CHANGE_ALWAYS, u"etxea", u"bat"), SPELLER_OK);
  SetOptions(SPELLER_OPT_IGNORE_CAPITAL_INITIAL);
  // The user dictionary, the main one and the option would each accept "etxea". Exclusion also
  // goes before the check of capitals, so "EtXea" is unknown, not miscapitalised.
  ExpectReports({{u"bi etxea, EtXea", {{kUnknown, 3, 5}, {kUnknown, 10, 5}}}});
  ASSERT_EQ(session.Close(excluded), SPELLER_OK);
  EXPECT_TRUE(session.Accepts(u"etxea"));
}

TEST_F(Verify, TheBuiltInListsApplyToUnknownWordsInTheirOrder) {
  // "qa" is in all three lists, "qb" in two and "qc" in one, so the answers show the order: change
  // always, then change once, then ignore. "etxea" is a correct word, and its change is not
  // applied.
  for (const char16_t* word : {u"qa", u"qb", u"qc"}) Add(Builtin(SPELLER_LIST_IGNORE_ALWAYS), word);
  for (const char16_t* word : {u"qa", u"qb"}) AddChange(SPELLER_LIST_CHANGE_ONCE, word, u"behin");
  for (const char16_t* word : {u"qa", u"ñq", u"etxea"})
    AddChange(SPELLER_LIST_CHANGE_ALWAYS, word, u"beti ere");
  // "Ñq" is answered from this entry and not from that of "ñq"; the replacement gets its capital
  // from the word in the text.
  AddChange(SPELLER_LIST_CHANGE_ALWAYS, u"Ñq", u"ia");

  const std::tuple<const char16_t*, SpellerStatus, Words> cases[] = {
      {u"qa", SPELLER_STATUS_CHANGE_ALWAYS, {u"beti ere"}},
      {u"(Qa)", SPELLER_STATUS_CHANGE_ALWAYS, {u"Beti ere"}},
      {u"Ñq", SPELLER_STATUS_CHANGE_ALWAYS, {u"Ia"}},
      {u"qb", SPELLER_STATUS_CHANGE_ONCE, {u"behin"}},
      {u"qC", kFine, {}},
      {u"etxea", kFine, {}},
      {u"q", kUnknown, {}},
  };
  for (const auto& [text, status, replacement] : cases) {
    const Checked checked = session.Verify(text);
    EXPECT_EQ(checked.status, status) << Shown(text);
    EXPECT_EQ(checked.suggestions, replacement) << Shown(text);
  }
}

}  // namespace
}  // namespace test
