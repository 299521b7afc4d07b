/*
 * Drives a strategy, an ordered list of steps over networks that are stored under ids. LoadAs
 * writes a file and stores its networks, AddStep joins ids into a step, and Up or Down passes the
 * input from step to step until one has a result; a script does the loading and the adding in one
 * call. An input that no step answers gives null, which Read turns into "(null)". Further tests
 * look at the fallback, at the memory kept after a large run and at single failing allocations.
 */
#include "fsm/support/heap.h"
#include "tests/support/system.h"
#include "tests/xfbase/failing_allocation.h"
#include "tests/xfbase/fst_test.h"

namespace {

using netwriter::Pair;
using netwriter::Same;
using test::NetworkFile;
using test::Texts;
using testing::ElementsAre;
using testing::HasSubstr;

class FstStrategy : public test::FstTest {
 protected:
  // Each call overwrites the same net.fst, so what an earlier load stored can no longer come from
  // the disk.
  XFErrorCode LoadAs(const char* id, std::string_view file) {
    folder.Write("net.fst", file);
    return XFFstStrategyApplyLoadFst(strategy.get(), String(id).get(), directory.get(),
                                     String("net.fst").get());
  }

  XFErrorCode AddStep(const std::vector<const char*>& ids, XFFstOutputMode mode = {}) {
    return XFFstStrategyApplyAddStep(Names(ids).get(), strategy.get(), mode);
  }

  Texts Up(const std::string& utf8) {
    const Owned<XFUnicodeString> input{XFUnicodeStringCreateFromBytes(utf8.c_str(), "utf-8")};
    const Texts results = Read(XFFstStrategyApplyUp(strategy.get(), input.get()));
    // The count must agree with the list, and null counts as 0. Each call of this helper therefore
    // applies the input twice.
    EXPECT_EQ(XFFstStrategyApplyCountUp(strategy.get(), input.get()), results == kNull ? 0 : results.size());
    return results;
  }

  Texts Down(const std::string& utf8) {
    const Owned<XFUnicodeString> input{XFUnicodeStringCreateFromBytes(utf8.c_str(), "utf-8")};
    return Read(XFFstStrategyApplyDown(strategy.get(), input.get()));
  }

  // A member of the derived class is destroyed before ~FstTest runs, so the strategy is gone by
  // the time the layer stops.
  Owned<XFFstStrategyApply> strategy{XFFstStrategyApplyCreate()};
};

TEST_F(FstStrategy, AUtf8WordGoesUpAndDownInEveryLifeOfTheLayer) {
  netwriter::Labels path = Pair(u"ñandú€", u"nandu");
  path.push_back({u"+Pl", u"é"});
  // The standard form comes again after the compacted one, to show that nothing of the earlier
  // lives is left over.
  for (const auto form : {netwriter::Form::standard, netwriter::Form::compacted, netwriter::Form::standard}) {
    ASSERT_EQ(LoadAs("lex", NetworkFile({path}, {.form = form})), kXFOk);
    ASSERT_EQ(AddStep({"lex"}), kXFOk);
    EXPECT_THAT(Up("nandué"), ElementsAre("ñandú€+Pl"));
    EXPECT_THAT(Down("ñandú€+Pl"), ElementsAre("nandué"));
    // The first input stops before the end of the path, the second goes one character beyond it.
    EXPECT_EQ(Up("nandu"), kNull);
    EXPECT_EQ(Up("nandué\U0001F600"), kNull);

    // The new strategy is created while the old life of the layer still lasts. It goes through the
    // stop and the restart and takes the load of the next round.
    strategy.reset(XFFstStrategyApplyCreate());
    XFTerminate();
    ASSERT_EQ(XFInit(), kXFOk);
  }
}

TEST_F(FstStrategy, ABadFileStoresNothingAndTheNextLoadWorks) {
  const std::string good = NetworkFile({Same(u"etxe")});
  // Nothing at all, bytes that are no network, and a good file cut off early, in the middle and 9
  // bytes before its end.
  for (const std::string& bad : {std::string(), std::string(200, 'x'), good.substr(0, 10),
                                 good.substr(0, good.size() / 2), good.substr(0, good.size() - 9)}) {
    EXPECT_EQ(LoadAs("lex", bad), kXFCannotLoadFst) << bad.size();
    EXPECT_EQ(AddStep({"lex"}), kXFInvalidFstId);
  }
  ASSERT_EQ(LoadAs("lex", good), kXFOk);
  // A failed load under an id that is in use leaves the earlier network in place, which the "etxe"
  // below relies on.
  EXPECT_EQ(LoadAs("lex", ""), kXFCannotLoadFst);
  AddStep({"lex"});
  EXPECT_THAT(Up("etxe"), ElementsAre("etxe"));
}

TEST_F(FstStrategy, TheFirstStepWithAResultAnswers) {
  LoadAs("lex", NetworkFile({Pair(u"1", u"a")}));
  // The call reports the unknown id but leaves a step behind, one of the two counted below.
  EXPECT_EQ(AddStep({"lex", "unknown", "lex"}), kXFInvalidFstId);
  // The step that the known id began keeps its network.
  LoadAs("lex", NetworkFile({Pair(u"2", u"a"), Pair(u"2", u"b"), {{u"2", u""}, {u"", u"b"}}}));
  // An empty list succeeds and adds no step.
  EXPECT_EQ(AddStep({}), kXFOk);
  EXPECT_EQ(AddStep({"lex"}, XFFstOutputMode::kDistinctResults), kXFOk);
  EXPECT_EQ(XFVectorGetCount(strategy->steps), 2U);
  // Both steps have an answer for "a", and the earlier one wins. Only the later step knows "b";
  // two of its paths give "2", which comes once because that step keeps distinct results.
  EXPECT_THAT(Up("a"), ElementsAre("1"));
  EXPECT_THAT(Up("b"), ElementsAre("2"));
  EXPECT_EQ(Up("c"), kNull);
}

TEST_F(FstStrategy, TheFallbackAnswersUpwardUnlessAnErrorIsPending) {
  netwriter::Network network;
  // The network accepts any run of "a", the empty one included. That 500 of them give null is thus
  // due to a limit on the input and not to the network.
  network.states[netwriter::kStart].final = true;
  network.AddArc(netwriter::kStart, {u"a", u"a"}, netwriter::kStart);
  LoadAs("lex", netwriter::File(network, netwriter::Form::standard));
  AddStep({"lex"});
  const std::string longest(499, 'a');
  EXPECT_THAT(Up(""), ElementsAre(""));
  EXPECT_THAT(Up(longest), ElementsAre(longest));
  EXPECT_EQ(Up(longest + "a"), kNull);

  // The fallback is the input itself with the labels joined on: "abc" becomes "abc+Guess!". It
  // also answers an input that is too long, but only upward.
  XFFstStrategyApplySetFallbackLabels(strategy.get(), Names({"+Guess", "!"}).get());
  EXPECT_THAT(Up("abc"), ElementsAre("abc+Guess!"));
  EXPECT_THAT(Up(longest + "a"), ElementsAre(longest + "a+Guess!"));
  EXPECT_EQ(Down("abc"), kNull);

  // The unknown id leaves an error pending. A step's own result still comes through, but the
  // fallback holds back, so "abc" gives null.
  AddStep({"unknown"});
  EXPECT_THAT(Up("a"), ElementsAre("a"));
  EXPECT_EQ(Up("abc"), kNull);
}

TEST_F(FstStrategy, WhatARunGrewForItsResultsGoesBackAfterIt) {
  // Each a is any of three letters, so that eight of them have 6561 results.
  netwriter::Network network;
  // A single final state with three loops, so n letters have 3 to the power of n results; for 8
  // that is 6561.
  network.states[netwriter::kStart].final = true;
  for (const char16_t* letter : {u"x", u"y", u"z"})
    network.AddArc(netwriter::kStart, {letter, u"a"}, netwriter::kStart);
  const std::string file = netwriter::File(network, netwriter::Form::standard);
  // Only the returned total matters; the printed report goes to a temporary stream.
  const auto heap_bytes = [] {
    std::FILE* report = test::OpenTemporaryStream();
    const long bytes = fsm::PRINT_HEAPS(report);
    std::fclose(report);
    return bytes;
  };
  for (const XFFstOutputMode mode : {XFFstOutputMode::kEveryPath, XFFstOutputMode::kDistinctResults}) {
    strategy.reset(XFFstStrategyApplyCreate());
    LoadAs("lex", file);
    AddStep({"lex"}, mode);
    // A small run comes first, so that what a first apply sets up is already part of the number
    // taken before the large one.
    EXPECT_EQ(Up("a").size(), 3U);
    const long before = heap_bytes();
    EXPECT_EQ(Up(std::string(8, 'a')).size(), 6561U);
    // The vector holds pointers to steps: one star reads the element, the other follows it.
    const XFFstComposeApply& step = **XFVectorElements<XFFstComposeApply*>(strategy->steps).begin();
    EXPECT_LE(step.up->owner->last().results->items.size(), fsm::IO_SEQ_TABLE::kKeptCapacity);
    EXPECT_LE(heap_bytes(), before);
  }
}

TEST_F(FstStrategy, ScriptsDeclareNetworksAndThenSteps) {
  folder.Write("a.fst", NetworkFile({Pair(u"y", u"x")}));
  folder.Write("b.fst", NetworkFile({Pair(u"z", u"y")}));
  // Declarations of an id and a file come first, then a blank line, then one step on each line. In
  // the second case step "b" has nothing for "x", and step "a b" turns it into "y" and then "z".
  // An error ends the reading but keeps what came before. In "a c b" the unknown c is passed over
  // and b still joins the step, hence "z"; after the failing line "c", the line "a" is not
  // reached.
  const struct {
    const char* script;
    XFErrorCode outcome;
    std::uint32_t ids;
    Texts results;
  } cases[] = {{"a a.fst\n\na", kXFOk, 1, {"y"}},
               {" a\t a.fst \r\nb b.fst\r\n \t\r\n\r\nb\r\na  b\r\n", kXFOk, 2, {"z"}},
               {"a a.fst", kXFOk, 1, kNull},
               {"a a.fst\nb b.fst c\n\na\n", kXFInvalidScriptLine, 1, kNull},
               {"a\n", kXFInvalidScriptLine, 0, kNull},
               {"a none.fst\nb b.fst\n", kXFCannotLoadFst, 0, kNull},
               {"a a.fst\nb b.fst\n\na c b\n", kXFInvalidFstId, 2, {"z"}},
               {"a a.fst\n\nc\na\n", kXFInvalidFstId, 1, kNull},
               {nullptr, kXFCannotOpenForReading, 0, kNull}};
  for (const auto& [script, outcome, ids, results] : cases) {
    SCOPED_TRACE(script ? script : "no script");
    strategy.reset(XFFstStrategyApplyCreate());
    // The case without a script names a file that was not written, so opening it fails.
    const auto path = String(test::Windows1252(script ? folder.Write("script", script) : folder / "none"));
    EXPECT_EQ(XFFstStrategyApplyLoadScript(strategy.get(), path.get(), directory.get(), {}), outcome);
    EXPECT_EQ(XFHashtableGetCount(strategy->networks), ids);
    EXPECT_EQ(Up("x"), results);
  }
}

TEST_F(FstStrategy, OptionsAreLookedAtOnceAndDoNotStopAnApply) {
  LoadAs("lex", NetworkFile({Same(u"a")}));
  AddStep({"lex"});
  XFLogSetLevelByName("warning");
  // The text is not checked here; the words are looked at when something is applied.
  XFFstStrategyApplySetOptimizationText(strategy.get(), " optimize-arcs  fast", 0);
  EXPECT_THAT(Up("a"), ElementsAre("a"));
  EXPECT_THAT(Down("a"), ElementsAre("a"));
  // Up applies twice and Down once, yet each word is logged a single time and the results come as
  // usual.
  EXPECT_THAT(logged, ElementsAre(HasSubstr("\"optimize-arcs\" is not"), HasSubstr("Unknown optimization")));
}

TEST_F(FstStrategy, LabelListsMatchALeadingLabelCodePoint) {
  XFFstStrategyApplySetLabelListA(strategy.get(), Names({"a", "+N"}).get());
  const auto text = Units(u"");
  XFFstAppendLabel(text.get(), XFFstSymbolToLabel("+N"));
  EXPECT_TRUE(XFFstStrategyApplyStartsWithListA(text.get(), strategy.get()));
  EXPECT_FALSE(XFFstStrategyApplyStartsWithListB(text.get(), strategy.get()));
  // "a" is in the list, but here it is a plain character and not a label code point, so it does
  // not match.
  EXPECT_FALSE(XFFstStrategyApplyStartsWithListA(Units(u"a").get(), strategy.get()));
  EXPECT_FALSE(XFFstStrategyApplyStartsWithListA(nullptr, strategy.get()));
}

TEST_F(FstStrategy, AFailedAllocationGivesNoResultsAndTheNextApplyWorks) {
  // Only the table of the whole cascade has "ch"; cut into two characters, the input has another result.
  const netwriter::Label any{netwriter::kOther, netwriter::kOther};
  // Read as "ch" and "€", the input takes the paths of two symbols and gives "X€". Read as "c",
  // "h" and "€", it would take those of three and give "ch€", so a table lost to a failed
  // allocation cannot go unnoticed.
  const std::string file =
      netwriter::File({test::NetworkRecord({{any, any}, {any, any, any}}),
                       test::NetworkRecord({{{u"X", u"ch"}, any}, {{u"c", u"c"}, {u"h", u"h"}, any}})});
  // The arguments are made before the counting starts, so that only allocations of the layer are
  // made to fail.
  const auto path = String(test::Windows1252(folder.Write("net.fst", file)));
  const auto ids = Names({"lex"});
  const auto id = String("lex");
  const auto input = Units(u"ch€");

  testing::internal::CaptureStderr();
  for (const XFFstOutputMode mode : {XFFstOutputMode::kEveryPath, XFFstOutputMode::kDistinctResults}) {
    bool failed = true;
    // Round n fails allocation n alone. The loop ends with the first round that needs no more than
    // n allocations, which is also the one that must succeed fully.
    for (int allocation = 0; failed; ++allocation) {
      // The strategy goes first and the layer after it, so that each round counts the allocations
      // of a complete start.
      strategy.reset();
      XFTerminate();
      bool loaded = false;
      XFVector* results = nullptr;
      {
        const test::FailingAllocation failing(allocation, allocation);
        if (XFInit() == kXFOk) strategy.reset(XFFstStrategyApplyCreate());
        // The reader leaves out a network for whose states there is no room.
        loaded = XFFstStrategyApplyLoadFst(strategy.get(), id.get(), nullptr, path.get()) == kXFOk &&
                 XFFstVectorGetCount(
                     static_cast<XFFstVector*>(XFHashtableGet(strategy->networks, id.get()))) == 2 &&
                 XFFstStrategyApplyAddStep(ids.get(), strategy.get(), mode) == kXFOk;
        // The helper Up would add allocations of its own to the count, so the layer is called
        // directly.
        if (loaded) results = XFFstStrategyApplyUp(strategy.get(), input.get());
        failed = failing.happened();
      }
      // A failed allocation may lead to null but not to a wrong result. A round without a failure
      // must give the result.
      if (results || !failed) {
        EXPECT_THAT(Read(results), ElementsAre("X€")) << allocation;
      }
      // Once loading has succeeded, the strategy must work again after the failure, now that the
      // counting is over.
      if (loaded) {
        EXPECT_THAT(Up("ch€"), ElementsAre("X€")) << allocation;
      }
    }
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
