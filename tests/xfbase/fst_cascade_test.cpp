/*
 * Applies loaded networks one after another, as a cascade. Networks are composed as file bytes,
 * loaded through FstTest and gathered by StepOf into one XFFstComposeApply; Up then carries an
 * input from lower sides to upper sides, and Down carries it back. Results are compared as UTF-8
 * texts. In kEveryPath mode an input without a path reads here as an empty list, while a step that
 * cannot be applied reads as "(null)". The first tests deal with the vector of networks by itself.
 */
#include "tests/xfbase/fst_test.h"

namespace {

using netwriter::Pair;
using netwriter::Same;
using test::NetworkFile;
using test::NetworkRecord;
using test::Texts;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

using FstVector = test::FstTest;

TEST_F(FstVector, FilesAreAppendedInOrderUntilOneFails) {
  folder.Write("one", NetworkFile({Same(u"a")}));
  folder.Write("two", netwriter::File({NetworkRecord({Same(u"ab")}), NetworkRecord({Same(u"abc")})}));
  const Owned<XFFstVector> nets{XFFstVectorCreate()};
  // The doubled space makes no empty name. Loading stops at "none", so the last "two" is not read,
  // but the networks of "two" and "one" stay in the vector.
  EXPECT_EQ(XFFstVectorLoadFiles(nets.get(), String(" two  one none two").get(), directory.get()),
            kXFCannotLoadFst);
  EXPECT_EQ(XFErrorGetMessage(), "Cannot load FST file \"" + std::string(directory->chars) + "/none\"");

  // The source is also the target: the three networks must be doubled once, without the copy
  // running after its own growth. The counts 3, 4, 2 are those of "ab", "abc" and "a", one state
  // more than the letters.
  XFFstVectorAppendVector(nets.get(), nets.get());
  std::vector<int> state_counts;
  for (int i = 0; const fsm::NETWORK* net = XFFstVectorGetNet(nets.get(), i); ++i) {
    state_counts.push_back(static_cast<int>(net->state_count));
  }
  EXPECT_THAT(state_counts, ElementsAre(3, 4, 2, 3, 4, 2));
  EXPECT_EQ(XFFstVectorGetNet(nets.get(), -1), nullptr);
}

TEST_F(FstVector, KnownOptimizationsWarnAndOthersStop) {
  const Owned<XFFstVector> nets = Load(netwriter::File({NetworkRecord({}), NetworkRecord({})}));
  XFLogSetLevelByName("warning");
  const auto warning = HasSubstr("Optimization \"vectorize\" is not available");
  EXPECT_EQ(XFFstVectorOptimize(nets.get(), Names({"vectorize"}).get()), kXFOk);
  EXPECT_EQ(XFFstVectorOptimize(nets.get(), Names({"vectorize", "fast"}).get()), kXFUnknownOptimization);
  // The first call warns once for each of the two networks. The second warns for the first network
  // and stops there at "fast", which makes three warnings and one error.
  EXPECT_THAT(logged, ElementsAre(warning, warning, warning, HasSubstr("Unknown optimization \"fast\"")));

  XFFstVectorFreeNetworks(nets.get());
  // Without networks the names are not looked at, so even an unknown one passes.
  EXPECT_EQ(XFFstVectorOptimize(nets.get(), Names({"fast"}).get()), kXFOk);
}

class FstCascade : public test::FstTest {
 protected:
  // The order of the list is the order of the cascade for Up: the first network meets the input
  // and the last gives the result.
  static Owned<XFFstComposeApply> StepOf(const std::vector<const XFFstVector*>& networks,
                                         XFFstOutputMode mode = XFFstOutputMode::kEveryPath) {
    Owned<XFFstComposeApply> step{XFFstComposeApplyCreate(mode)};
    for (const XFFstVector* nets : networks) XFFstComposeApplyAppend(step.get(), nets);
    return step;
  }

  static Texts Up(const Owned<XFFstComposeApply>& step, std::u16string_view input) {
    return Read(XFFstComposeApplyUp(step.get(), Units(input).get()));
  }

  static Texts Down(const Owned<XFFstComposeApply>& step, std::u16string_view input) {
    return Read(XFFstComposeApplyDown(step.get(), Units(input).get()));
  }
};

TEST_F(FstCascade, UpRunsFirstToLastAndDownLastToFirstWhicheverComesFirst) {
  // Pair takes the upper side first. Up turns "a" into "b" and then into "c" or "dd"; Down turns
  // "dd" into "b" and then into "a".
  const auto lower = Load(NetworkFile({Pair(u"b", u"a")}));
  const auto upper = Load(NetworkFile({Pair(u"c", u"b"), Pair(u"dd", u"b")}));
  for (const bool down_first : {false, true}) {
    const auto step = StepOf({lower.get(), upper.get()});
    // One round starts a fresh step with Down, so that neither direction can rely on the other
    // having run before it.
    if (down_first) Down(step, u"c");
    EXPECT_THAT(Up(step, u"a"), UnorderedElementsAre("c", "dd"));
    EXPECT_THAT(Down(step, u"dd"), ElementsAre("a"));
    EXPECT_EQ(Up(step, u"b"), Texts{});
    EXPECT_EQ(Up(step, u""), Texts{});
  }
}

TEST_F(FstCascade, DistinctResultsComeOnceAndAShortOneHidesNoLongerOne) {
  // Two different paths give "ab", and "ab" also begins "abc". Dropping repeats must therefore
  // compare whole results and not stop at a common beginning.
  const auto nets = Load(NetworkFile({Pair(u"ab", u"x"),
                                      Pair(u"abc", u"x"),
                                      {{u"a", u""}, {u"b", u"x"}},
                                      {{u"a", u"x"}, {u"+N", u""}, {u"d", u""}}}));
  EXPECT_THAT(Up(StepOf({nets.get()}), u"x"), UnorderedElementsAre("ab", "ab", "abc", "a+Nd"));
  const auto step = StepOf({nets.get()}, XFFstOutputMode::kDistinctResults);
  // The same step runs twice, with a failing input in between, so that results remembered from an
  // earlier run would show. In this mode no result reads as null.
  for (int round = 0; round < 2; ++round) {
    EXPECT_THAT(Up(step, u"x"), UnorderedElementsAre("ab", "abc", "a+Nd"));
    EXPECT_EQ(Up(step, u"y"), kNull);
  }
}

TEST_F(FstCascade, TheInputIsCutIntoTheSymbolsOfAllNetworks) {
  netwriter::Network anything;
  // One final state with a loop on the unknown symbol lets through any text whose symbols the
  // network does not know.
  anything.states[netwriter::kStart].final = true;
  anything.AddArc(netwriter::kStart, {netwriter::kOther, netwriter::kOther}, netwriter::kStart);
  const auto first = Load(netwriter::File(anything, netwriter::Form::standard));
  const auto second = Load(NetworkFile({{{u"X", u"ch"}}}));

  const auto alone = StepOf({first.get()});
  EXPECT_THAT(Up(alone, u"ch€"), ElementsAre("ch€"));
  // Each cascade replaces the parse table that the steps before it have been using.
  const auto cascade = StepOf({first.get(), second.get()});
  // The second network knows "ch" as one symbol only. Cut into "c" and "h", the input would pass
  // the first network and then find no path.
  EXPECT_THAT(Up(cascade, u"ch"), ElementsAre("X"));
  EXPECT_THAT(Up(StepOf({first.get(), second.get()}), u"ch"), ElementsAre("X"));
  EXPECT_THAT(Up(cascade, u"ch"), ElementsAre("X"));
  EXPECT_THAT(Up(alone, u"ch€"), ElementsAre("ch€"));
}

TEST_F(FstCascade, FlagDiacriticsAreObeyed) {
  const auto flag = [](const char16_t* name) { return netwriter::Label{name, name}; };
  // The first path sets X to on and then requires it, so "a" passes. The second requires X without
  // setting it, so "b" has no result. The flags themselves do not appear in the results.
  const auto nets = Load(
      NetworkFile({{flag(u"@P.X.on@"), {u"a", u"a"}, flag(u"@R.X.on@")}, {{u"b", u"b"}, flag(u"@R.X.on@")}}));
  const auto step = StepOf({nets.get()});
  EXPECT_THAT(Up(step, u"a"), ElementsAre("a"));
  EXPECT_EQ(Up(step, u"b"), Texts{});
}

TEST_F(FstCascade, VectorizingChangesNoResultEvenOfAStepInUse) {
  for (const fsm::Side side : {fsm::Side::upper, fsm::Side::lower}) {
    const auto nets = Load(NetworkFile({Same(u"ab"), Same(u"ac"), Same(u"b"), Same(u"c")},
                                       {.flags = netwriter::kDeterministic}));
    const auto step = StepOf({nets.get()});
    // The first round applies the step to plain networks. Vectorizing then changes them under the
    // same step, and the second round must give the same answers.
    for (int round = 0; round < 2; ++round) {
      EXPECT_THAT(Up(step, u"ac"), ElementsAre("ac"));
      EXPECT_THAT(Down(step, u"b"), ElementsAre("b"));
      // "a" only begins "ab" and "ac", so it ends in a state that is not final.
      EXPECT_EQ(Down(step, u"a"), Texts{});
      EXPECT_EQ(XFFstVectorVectorize(nets.get(), 1, side), kXFOk);
    }
    // Without this check the test would also pass if vectorizing did nothing.
    EXPECT_NE(XFFstVectorGetNet(nets.get(), 0)->vector_heap, nullptr);
  }
}

TEST_F(FstCascade, AStepThatCannotBeAppliedGivesNull) {
  EXPECT_EQ(Up(StepOf({}), u"a"), kNull);
  EXPECT_EQ(XFErrorGetCode(), kXFNoNetworkToApply);

  // The network has a path for "a", so the null comes from its flag and not from a missing path.
  const auto half = Load(NetworkFile({Same(u"a")}, {.flags = netwriter::kLeftBimachine}));
  EXPECT_EQ(Up(StepOf({half.get()}), u"a"), kNull);
}

}  // namespace
