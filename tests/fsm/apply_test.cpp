/*
 * Runs small networks through the apply machinery and the tables it depends on, comparing results
 * as readable strings. A typical test builds a network with the netwriter tool, loads it through
 * the real reader, and sends text through a Cascade, whose levels feed one another. Other tests
 * call the vectorizer, the parse tables, the range maps and the label class code directly. The
 * fixture records console output and fails a test that leaves some of it unread, so expected
 * messages have to be fetched with Said().
 */
#include "fsm/apply/path_filter.h"
#include "fsm/apply/traversal.h"
#include "fsm/model/arc_table.h"
#include "fsm/model/arc_vectors.h"
#include "fsm/model/free_network.h"
#include "fsm/model/heaps.h"
#include "tests/fsm/fsm_test.h"

namespace fsm {
namespace {

using netwriter::Form;
using netwriter::kOther;
using netwriter::Label;
using netwriter::Pair;
using netwriter::Same;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kLoopMessage = "Network has an epsilon loop on the input side.\n";

// Keeps a name of several characters, such as "@P.A.x@", as one label, where Same makes a label of
// each character.
Label Both(const netwriter::Symbol& symbol) { return {symbol, symbol}; }

using Apply = FsmTest;

TEST_F(Apply, AnEpsilonLoopIsSkippedAndReportedOnce) {
  netwriter::Network network = Accepting({Same(u"a")});
  const netwriter::StateId detour = network.AddState();
  // State 1 is the final state after "a". The way through the detour and back reads nothing, so
  // following it without a limit would give "a", "axy", "axyxy" and so on.
  network.AddArc(1, {u"", u"x"}, detour);
  network.AddArc(detour, {u"", u"y"}, 1);
  network.AddArc(detour, {u"", u"z"}, detour);
  EXPECT_THAT(Cascade({Load(network)}).Apply("a"), ElementsAre("a"));
  EXPECT_EQ(Said(), kLoopMessage);
  // With the composite flag the detour is taken once, which adds "axy", but the z arc from the
  // detour to itself is still skipped.
  EXPECT_THAT(Cascade({Load(network, {.flags = netwriter::kComposite})}).Apply("a"), ElementsAre("a", "axy"));
  EXPECT_EQ(Said(), kLoopMessage);
}

// A search may be cut short only on a network without such a loop, or its message could be missed.
TEST_F(Apply, ALoopThatConsumesNothingIsFoundInEitherForm) {
  const auto with_detour = [](const Label& there, const Label& back) {
    netwriter::Network network = Accepting({Same(u"a")});
    const netwriter::StateId detour = network.AddState();
    network.AddArc(1, there, detour);
    network.AddArc(detour, back, 1);
    return network;
  };
  // What counts is whether a cycle can be completed without reading input. One consuming arc on
  // the cycle, like the b on the way back, is enough to break it, while flag diacritics consume
  // nothing and so count as silent.
  const std::tuple<const char*, netwriter::Network, bool> cases[] = {
      {"silent arcs, but no loop", Accepting({Same(u"a"), {Both(u"b"), {u"", u"c"}}}), false},
      {"a silent loop", with_detour({u"", u"x"}, {u"", u"y"}), true},
      {"a loop that consumes on its way back", with_detour({u"", u"x"}, {u"b", u"y"}), false},
      {"a loop of flag diacritics", with_detour(Both(u"@P.A.x@"), Both(u"@R.A.x@")), true},
  };
  for (const auto& [what, network, loops] : cases) {
    for (const Form form : {Form::standard, Form::compacted}) {
      NETWORK* net = Load(network, {.form = form});
      const Cascade cascade({net});
      EXPECT_EQ(input_may_loop_silently(*net, APPLY_DIRECTION::down), loops)
          << what << (form == Form::compacted ? ", compacted" : "");
    }
  }
}

TEST_F(Apply, AFlagInTheInputIsMatchedByItsArc) {
  NETWORK* net = Load(Accepting({{Both(u"@P.A.x@"), Both(u"a")}}));
  Cascade cascade({net});
  // The flag is consumed from the input but left out of the result. In the next line it comes
  // after "a", where no arc can take it, so nothing is accepted.
  EXPECT_THAT(cascade.Apply("@P.A.x@a"), ElementsAre("a"));
  EXPECT_THAT(cascade.Apply("a@P.A.x@"), IsEmpty());
  // When flags are not obeyed, the flag arc is still crossed without input, but its name now
  // appears in the output.
  EXPECT_THAT(Cascade({net}, APPLY_DIRECTION::down, collect_io_sequence, false).Apply("a"),
              ElementsAre("@P.A.x@a"));
}

TEST_F(Apply, ARunThatEndsEarlyLeavesAllCleanForTheNext) {
  // The network twice over also shows that its levels do not see each other's flags.
  NETWORK* net = Load(Accepting({{Both(u"@D.A@"), Both(u"@P.A.x@"), Both(u"a")}}));
  Cascade cascade({net, net});
  EXPECT_THAT(cascade.Apply("a"), ElementsAre("a"));

  context.encoding = Encoding::utf8;
  // The byte FF cannot occur in UTF-8, so this run stops after "a" has been read and the flag has
  // been set.
  EXPECT_THAT(cascade.Apply("a\xFF"), IsEmpty());
  EXPECT_THAT(cascade.Apply("a"), ElementsAre("a"));

  // An exception from the output function leaves in the middle of a run. The level must still go
  // back to kNotRunning and the flags must be cleared, or the same cascade could not be applied
  // again below.
  cascade.vector->last().output_function = [](APPLY_CONTEXT&) { throw Error(); };
  EXPECT_THROW(cascade.Apply("a"), Error);
  EXPECT_EQ(cascade.vector->current_level, APPLY_CONTEXT_VECTOR::kNotRunning);
  cascade.vector->last().output_function = collect_io_sequence;
  EXPECT_THAT(cascade.Apply("a"), ElementsAre("a"));
}

TEST_F(Apply, ALongInputNeedsNoDeepStack) {
  // The single empty path makes the start state final, so with the loop added below the network
  // maps a string of a's, of whatever length, to as many b's.
  netwriter::Network network = Accepting({{}});
  network.AddArc(0, {u"a", u"b"}, 0);
  for (const Form form : {Form::standard, Form::compacted}) {
    Cascade cascade({Load(network, {form})}, APPLY_DIRECTION::down, add_to_solution_tree);
    // Compared inside EXPECT_TRUE so that a failure does not print 100000 characters. The short
    // input that follows shows that the long result is gone from the solution tree.
    EXPECT_TRUE(cascade.Apply(std::string(100000, 'a')) == Strings{std::string(100000, 'b')});
    EXPECT_THAT(cascade.Apply("a"), ElementsAre("b"));
  }
}

TEST_F(Apply, AnUnknownOutputCannotBeASymbolOfItsNetwork) {
  // The extra symbol makes b known to the first network, as a is already, so its unknown output
  // can be neither. Of the four inputs of the last network this leaves c and d, hence "C" and "D".
  // The middle network also knows c, which leaves only "D".
  NETWORK* first = Load(Accepting({{{u"a", kOther}}}), {.extra_symbols = {u"b"}});
  NETWORK* copy = Load(Accepting({{Both(kOther)}}), {.extra_symbols = {u"c"}});
  NETWORK* last = Load(Accepting({Pair(u"a", u"A"), Pair(u"b", u"B"), Pair(u"c", u"C"), Pair(u"d", u"D")}));
  EXPECT_THAT(Cascade({first, last}).Apply("a"), ElementsAre("C", "D"));
  EXPECT_THAT(Cascade({first, copy, last}).Apply("a"), ElementsAre("D"));
  // Upwards, D becomes d, which the first network does not know, so it matches the unknown side of
  // the arc and yields a.
  EXPECT_THAT(Cascade({first, last}, APPLY_DIRECTION::up).Apply("D"), ElementsAre("a"));
}

TEST_F(Apply, BothSidesAreWrittenAsWholeLabels) {
  Cascade cascade({Load(Accepting({{{u"a", u"b"}, Both(u"c"), Both(kOther), {u"", u"d"}}}))});
  // With both sides written, a label with equal sides appears once and one with different sides as
  // upper:lower. The unknown arc shows the x it actually matched, and the epsilon side of the last
  // label is written as 0.
  cascade.vector->last().output_side = Side::both;
  EXPECT_THAT(cascade.Apply("acx"), ElementsAre("a:bcx0:d"));
}

TEST_F(Apply, TheSolutionTreeIsNewestFirstAndPrintsUpToFinalStates) {
  // The second path writes its a before reading x, yet it shares the tree nodes for a and b with
  // the first result, "abc".
  NETWORK* net = Load(Accepting({Pair(u"x", u"abc"), {{u"", u"a"}, {u"x", u"b"}}, Pair(u"x", u"d")}));
  // Taken before the cascade exists, so that the states of its solution tree can be told from
  // those of the loaded network.
  const long states = HEAP_ITEMS(*heaps.states, false);
  Cascade cascade({net}, APPLY_DIRECTION::down, add_to_solution_tree);
  EXPECT_THAT(cascade.Apply("x"), ElementsAre("abc", "ab", "d"));
  APPLY_CONTEXT& last = cascade.vector->last();
  LAB_VECTOR symbols(1);
  // The tree is printed only as far as the first final state on a branch. The b node is final
  // because of "ab", so the longer "abc" below it is not shown, while the results table lists all
  // three in the order found.
  EXPECT_EQ(Written([&](std::FILE* out) { print_solution_tree(*last.solution_tree, symbols, out, false); }),
            "d\nab\n");
  EXPECT_EQ(Written([&](std::FILE* out) { print_io_seq_table(*last.results, out, false); }), "abc\nab\nd\n");

  reset_apply_context_vector(*cascade.vector);
  // One state remains of the tree, its root. It is not final and has no arcs, which is why
  // printing it fails with the message below.
  EXPECT_EQ(HEAP_ITEMS(*heaps.states, false), states + 1);
  EXPECT_FALSE(print_solution_tree(*last.solution_tree, symbols, stdout, false));
  EXPECT_EQ(Said(), "Error in solution tree: non final leaf state detected... ");
}

TEST_F(Apply, BimachinesAreRefused) {
  NETWORK* left = Load({}, {.flags = netwriter::kLeftBimachine});
  NETWORK* right = Load({}, {.flags = netwriter::kRightBimachine});
  const std::pair<Nets, const char*> cases[] = {
      {{left}, "net vector contains bimachine with only left net\n"},
      {{right, right}, "net vector contains bimachine with only right net\n"},
      {{left, right}, "net vector contains a bimachine, which cannot be applied\n"}};
  for (const auto& [nets, message] : cases) {
    EXPECT_THROW(Cascade{nets}, Error);
    EXPECT_EQ(Said(), message);
  }
}

TEST_F(Apply, LazyStatesAreExpandedWhenReached) {
  // Answers for states whose arcs and finality are not stored: they have no arcs, and only the
  // chosen one is final.
  struct Leaves final : LazyStateOwner {
    ARC* arcs_of(STATE&) override { return nullptr; }
    bool is_final(STATE& state) override { return &state == accepting; }

    STATE* accepting = nullptr;
  } owner;
  NETWORK* net = Load(Accepting({Same(u"a"), Same(u"b")}));
  free_arc_table(*net);  // It would keep the arcs as they were read.
  owner.accepting = net->states->next;
  // The start state is passed over and keeps its own arcs, while the two states behind it are
  // handed to the owner. Reading a reaches the final one; reading b reaches a dead end, which
  // raises the failure count.
  for (STATE* state = owner.accepting; state; state = state->next) {
    state->flags = {StateFlag::lazy};
    state->owner = &owner;
  }
  EXPECT_THAT(Cascade({net}).Apply("a"), ElementsAre("a"));
  EXPECT_EQ(owner.failure_count, 0);
  EXPECT_THAT(Cascade({net}).Apply("b"), IsEmpty());
  EXPECT_EQ(owner.failure_count, 1);
}

using Vectorizing = FsmTest;

TEST_F(Vectorizing, TakesTheDenseStatesOfDeterministicNetworksOnce) {
  const netwriter::Network network = Accepting({Same(u"ax"), Same(u"ay"), Pair(u"", u"b"), Pair(u"c", u"")});
  NETWORK* net = Load(network, {.flags = netwriter::kDeterministic});
  // The number is the fewest arcs a state must have. The start state has three, since "ax" and
  // "ay" share their first arc, and the state after a has two, so 4 selects none and 3 selects
  // one.
  EXPECT_EQ(vectorize_net(*net, 4), 0U);
  ASSERT_EQ(vectorize_net(*net, 3), 1U);
  EXPECT_EQ(Names(net->start_state->arc_vector->epsilon_labels.upper), "0:b");
  EXPECT_EQ(Names(net->start_state->arc_vector->epsilon_labels.lower), "c:0");
  // A network is vectorized once only: the state after a would meet this lower limit, but the
  // second call leaves it alone.
  EXPECT_EQ(vectorize_net(*net, 1), 0U);
  EXPECT_EQ(vectorize_net(*Load(network, {Form::compacted, netwriter::kDeterministic}), 1), 0U);
  // Here the limit is taken from a property stored with the network instead of an argument.
  EXPECT_EQ(vectorize_net_by_property(*Load(
                network, {Form::standard, netwriter::kDeterministic, {{u"VECTORIZE-N", Hex("00 03")}}})),
            1U);

  EXPECT_EQ(vectorize_net(*Load(network), 1), 0U);
  EXPECT_EQ(Said(), "% Warning: Can't vectorize a non-deterministic network.\n in 'vectorize_net' (0)\n");
}

TEST_F(Vectorizing, FollowsOnlyALastAltChainArc) {
  const Label chain = Both(u"*ALTCHAIN*");
  netwriter::Network network = Accepting({Same(u"a"), {chain}, {chain, Both(u"b")}});
  // Added after the b arc, so the chain is the last arc of state 2, as the vectorizer requires. It
  // leads back to the start, so the two states point at each other.
  network.AddArc(2, chain, netwriter::kStart);
  NETWORK* net = Load(network, {.flags = netwriter::kDeterministic});
  EXPECT_EQ(vectorize_net(*net, 1), 2U);
  // Following a chain arc reads nothing and writes nothing: "b" is found by way of state 2, and
  // the empty text is accepted because state 2 is final. Each text must come out once despite the
  // cycle.
  for (const char* text : {"", "a", "b"}) EXPECT_THAT(Cascade({net}).Apply(text), ElementsAre(text));

  // The chain is added before a, so it is not the last arc of the start state and gets reported.
  vectorize_net(*Load(Accepting({{chain}, Same(u"a")}), {.flags = netwriter::kDeterministic}), 1);
  EXPECT_EQ(Said(), "*** Nonfinal ALTCHAIN arc\n");
}

class Lookup : public FsmTest {
 protected:
  static std::string Cut(const char* text, const PARSE_TABLE* table, SymbolSyntax syntax = {}) {
    std::vector<LABEL_ID> ids;
    // Each match moves text past the symbol it found, and the loop ends at the first result that
    // is not a symbol, so what was cut before an unreadable byte is kept.
    for (LABEL_ID id = 0; match_longest_symbol(text, *table, id, syntax) == ReadResult::symbol;) {
      ids.push_back(id);
    }
    return Names(ids);
  }
};

TEST_F(Lookup, TextIsCutIntoTheLongestSymbols) {
  // The later of klmn and kl ends inside the run of the first, and klmo leaves it there.
  NETWORK* net = Load({}, {.extra_symbols = {u"a", u"ab", u"abcd", u"0z", u"\u0142\u00E9", u"ae", u"aa",
                                             u"klmn", u"kl", u"klmo", u"kp"}});
  const PARSE_TABLE* table = get_parse_table(*net, Side::upper);
  // At the first "abca" the search has gone as far as "abc" on the way to "abcd", and must fall
  // back to "ab", the last complete symbol. The c left over becomes a symbol by itself.
  EXPECT_EQ(Cut("abcabcdac", table), "ab c abcd a c");
  EXPECT_EQ(Cut("abcdabc", table), "abcd ab c");
  EXPECT_EQ(Cut("kpklmnklmoklmklk", table), "kp klmn klmo kl m kl k");
  EXPECT_EQ(Cut("aeaaabaf", table), "ae aa ab a f");
  EXPECT_EQ(Cut("0z", table), "0z");
  // A bare 0 is epsilon even where "0z" would match, while "%0" lifts that meaning and lets the
  // longer symbol win. Before q the percent sign is an ordinary symbol.
  EXPECT_EQ(Cut("0z%0z%q", table, {.zero_is_epsilon = true, .percent_escape = true}), "0 z 0z % q");
  EXPECT_EQ(Cut("a \t\nb", table, {.skip_blanks = true}), "a b");
  // The escape in the text stands for one character, U+0142. It shows up as B because Thin keeps
  // the low byte, 42 in hexadecimal.
  EXPECT_EQ(Cut("\\u0142\xE9", table), "B\xE9");

  context.encoding = Encoding::utf8;
  table = get_parse_table(*net, Side::upper);
  // The byte FF is not valid UTF-8 and ends the cutting, so the z after it is not reached.
  EXPECT_EQ(Cut("\xC5\x82\xC3\xA9\xC3\xB1\xFFz", table), "B\xE9 \xF1");
}

TEST_F(Lookup, NodesAreMadeOneByteBelowAnother) {
  const LABEL_ID labels[] = {Id(u"a"), Id(u"abcd")};
  const OwnedAlphabet alph(make_alph_of(labels, AlphType::label_list));
  const Owner<PARSE_TABLE, free_parse_table> table(make_parse_table(nullptr, alph.get(), Side::upper));
  CH_NODE& a = *get_ch_node_child(*table->root, 'a');
  // Made in the run of abcd, which it splits, and then found.
  CH_NODE* ab = get_ch_node_child(get_ch_node_next(a), 'b');
  ASSERT_NE(ab, nullptr);
  // A node without a label is only a passage to longer symbols, so the "ab" at the end of the text
  // below is still cut into a and b.
  EXPECT_EQ(ab->id, NO_LABEL);
  EXPECT_EQ(get_ch_node_child(get_ch_node_next(a), 'b'), ab);
  EXPECT_EQ(Cut("abcdab", table.get()), "abcd a b");

  // Before, after and below the others.
  ab->id = Id(u"ab");
  get_ch_node_child(get_ch_node_next(a), 'A')->id = Id(u"aA");
  get_ch_node_child(get_ch_node_next(a), 'x')->id = Id(u"ax");
  get_ch_node_child(get_ch_node_next(*ab), 'c')->id = Id(u"abc");
  EXPECT_EQ(Cut("abcdabcabaAaxay", table.get()), "abcd abc ab aA ax a y");
}

TEST_F(Lookup, AParseTableHasOneSideOfATuple) {
  const LABEL_ID labels[] = {Id(u"up", u"low"), Id(u"")};
  const OwnedAlphabet alph(make_alph_of(labels, AlphType::label_list));
  using OwnedTable = Owner<PARSE_TABLE, free_parse_table>;
  // The temporary table lives until the end of the full expression, so Cut can use it before it is
  // freed.
  EXPECT_EQ(Cut("uplow", OwnedTable(make_parse_table(nullptr, alph.get(), Side::upper)).get()), "up l o w");
  EXPECT_EQ(Said(), "*** Warning: Symbol 11 is an empty string.\n");
  EXPECT_EQ(Cut("uplow", OwnedTable(make_parse_table(nullptr, alph.get(), Side::lower)).get()), "u p low");
  // Discards the same warning from the second table, which the fixture would otherwise count as
  // unexpected output.
  Said();
}

TEST_F(Lookup, ALongLineKeepsItsSymbolsWhole) {
  const PARSE_TABLE* table = get_parse_table(*Load({}, {.extra_symbols = {u"abcde"}}), Side::upper);
  // The blank first line has to be skipped, and the next holds 1500 characters. A symbol split
  // anywhere in it would leave single letters among the ids and fail the comparison.
  std::string text = " \n";
  for (int i = 0; i < 300; ++i) text += "abcde";
  const platform::File stream = test::StreamOf(text + "\n");
  std::vector<LABEL_ID> ids;
  for (LABEL_ID id = 0;
       read_symbol_from_line_source(stream.get(), *table, id, {.skip_blanks = true}) == ReadResult::symbol;) {
    ids.push_back(id);
  }
  EXPECT_EQ(ids, std::vector(300, Id(u"abcde")));
}

TEST_F(Lookup, RangeMapsGroupLabelsByTheirVisibleSymbol) {
  NETWORK* net = Load(Accepting({Pair(u"aax", u"bcb"), {{u"@C.A@", u"c"}}}));
  const RANGE_MAP* upper = MAKE_RANGE_MAP(*net, Side::upper);
  EXPECT_EQ(Names(upper->labels_with(Id(u"a"))), "a:b a:c");
  // A flag is not visible text, so its label is filed under epsilon and nothing is found under the
  // flag's own id.
  EXPECT_EQ(Names(upper->labels_with(EPSILON)), "@C.A@:c");
  EXPECT_EQ(Names(upper->labels_with(Id(u"@C.A@"))), "");
  EXPECT_EQ(Names(upper->labels_with(OTHER)), "?");
  EXPECT_EQ(MAKE_RANGE_MAP(*net, Side::upper), upper);
  // Even after sharing, a map of the lower side must group by lower symbols: b collects a:b and
  // x:b.
  share_upper_range_map(*net);
  EXPECT_EQ(Names(MAKE_RANGE_MAP(*net, Side::lower)->labels_with(Id(u"b"))), "a:b x:b");
}

TEST_F(Lookup, AReducedLabelSetIsRestoredFromItsProperties) {
  const auto load = [](std::vector<netwriter::Property> properties) {
    return Load(Accepting({Same(u"dc")}),
                {Form::standard, netwriter::kReducedLabelSet, std::move(properties)});
  };
  // Two classes, d b a and c, each represented by its first label. The arcs of the network carry
  // only d and c, and the other labels must come back from the properties.
  const std::vector properties = ClassProperties({Same(u"dba"), Same(u"c")});
  NETWORK* net = load(properties);
  EXPECT_EQ(RESTORE_LABEL_SET(*net)->items[Id(u"a")], Id(u"d"));
  std::unique_ptr<LABEL_CLASSES> classes;
  EXPECT_EQ(Names(expand_reduced_labels(net, classes)), "d c b a");
  EXPECT_EQ(Names(classes->members(Id(u"d"))), "a b d");
  EXPECT_EQ(Names(get_match_table(*net, Side::lower)->members.at(Id(u"d")).labels), "d b a");

  const auto with_classes = [&](const char* digits) {
    return load({properties[0], {u"EQV-VECTOR", Hex(digits)}});
  };
  // The stored alphabet has four labels, so a class vector of three does not fit. Class numbers 3
  // and 0 are refused as well, and the hook's last field shows the value at fault. The hook
  // returns instead of throwing, so each call can go on to return null.
  const std::pair<NETWORK*, const char*> cases[] = {
      {make_empty_network(), "The labelset has not been reduced.\n"},
      {load({}), "Cannot find the full label alphabet.\nCannot find the equivalence class map.\n"},
      {load({properties[0]}), "Cannot find the equivalence class map.\n"},
      {with_classes("04 03 00 01 01 02"), "[Bad length for EQV_VECTOR|RESTORE_LABEL_SET|3]"},
      {with_classes("04 04 00 01 01 03 01"), "[Bad class in EQV_VECTOR|RESTORE_LABEL_SET|3]"},
      {with_classes("04 04 00 00 01 01 01"), "[Bad class in EQV_VECTOR|RESTORE_LABEL_SET|0]"}};
  for (const auto& [bad, message] : cases) {
    EXPECT_EQ(RESTORE_LABEL_SET(*bad), nullptr);
    EXPECT_EQ(Said(), message);
  }
}

}  // namespace
}  // namespace fsm
