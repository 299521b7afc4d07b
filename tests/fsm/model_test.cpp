/*
 * Checks the in-memory side of the library: labels and their ids, flag diacritics, alphabets,
 * properties and the freeing of networks. The tests build small networks with the netwriter
 * helpers, change them directly through their pointers and compare the outcome as text. Said()
 * hands over the messages gathered since it was last called, so its place among the calls matters.
 */
#include "fsm/model/flag_diacritics.h"
#include "fsm/model/free_network.h"
#include "fsm/model/heaps.h"
#include "fsm/model/network_alphabets.h"
#include "fsm/model/properties.h"
#include "tests/fsm/fsm_test.h"

namespace fsm {
namespace {

using testing::ElementsAre;

ALPHABET* List(const std::vector<LABEL_ID>& ids) { return make_alph_of(ids, AlphType::label_list); }

using Model = FsmTest;

TEST_F(Model, LabelsAreInternedOnce) {
  EXPECT_EQ(Id(u"*ALTCHAIN*"), ALTCHAIN);
  EXPECT_EQ(Id(u"_DET_EPSILON_"), DET_EPSILON);
  for (int round = 0; round < 2; ++round) {
    // The second round must find the ids of the first: "42" is 50 both times.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Id(INTEGER_TO_FSTRING(i).get()), 8 + i);
  }
  EXPECT_EQ(Id(u"a", u"b"), Id(u"a", u"b"));
  EXPECT_NE(Id(u"a", u"b"), Id(u"b", u"a"));

  // Both lookups overwrite the id on a miss, but with different marks, NO_LABEL and DUMMY_SYMBOL.
  LABEL_ID id = 0;
  EXPECT_EQ(find_atomic_label(u"absent", id), LabelResult::absent);
  EXPECT_EQ(id, NO_LABEL);
  EXPECT_EQ(find_name_in_map(*label_table, u"absent", id), LabelResult::absent);
  EXPECT_EQ(id, DUMMY_SYMBOL);
}

TEST_F(Model, AFullMapRefusesNewLabels) {
  const Owner<SYMBOL_MAP, free_symbol_map> map(MAKE_SYMBOL_MAP("Test", 1));
  // An id is a position in this vector, so the next label gets MAX_LABEL, 65534, the last one
  // allowed. Filling a separate map leaves the shared label table usable.
  map->labels.resize(MAX_LABEL);
  LABEL_ID id = 0;
  EXPECT_EQ(intern_symbol_name(*map, id, u"last"), LabelResult::ok);
  EXPECT_EQ(id, MAX_LABEL);
  EXPECT_EQ(intern_symbol_name(*map, id, u"one more"), LabelResult::too_many);
  EXPECT_EQ(id, NO_LABEL);
  EXPECT_EQ(
      Said(),
      "** ERROR: Too many labels. Maximum id number is 65534\n[Cannot continue|intern_new_symbol|65535]");
}

TEST_F(Model, LabelsPrintAndSort) {
  const std::pair<LABEL_ID, std::string> cases[] = {{Id(u"a", u"**EPSILON**"), "<a:0>"},
                                                    {OTHER, "?"},
                                                    {BOUNDARY_SYMBOL, ".#."},
                                                    {Id(u"%"), "\"%\""},
                                                    {Id(u"%%"), "%%"}};
  for (const auto& test : cases) {
    EXPECT_EQ(Written([&](std::FILE* out) {
                EXPECT_EQ(print_label(test.first, out, true), std::ssize(test.second));
              }),
              test.second);
  }
  // The expected order is not that of character codes: "1" follows the letters, and pairs follow
  // the single symbols.
  ALPHABET* labels = List(
      {ALTCHAIN, Id(u"a", u"b"), Id(u"1"), Id(u"b"), Id(u"a", u"B"), Id(u"a"), Id(u"B"), OTHER, EPSILON});
  EXPECT_EQ(Names(sort_label_alphabet(labels)), "0 ? B a b 1 a:B a:b *ALTCHAIN*");
}

TEST_F(Model, OnlyWellFormedNamesAreFlags) {
  // The letter decides which parts may follow: P needs a name and a value, R and D may go without
  // the value, F takes nothing, and C takes a name, even an empty one, but no value.
  for (const FatView name :
       {u"@P.CASE.upper@", u"@R.CASE@", u"@D.CASE.lower@", u"@F@", u"@S.A.B@", u"@C.@"}) {
    EXPECT_TRUE(is_flag_symbol(Id(name))) << Thin(name);
  }
  for (const FatView name : {u"@C.CASE.upper@", u"@P.CASE@", u"@I.CASE.x@", u"@X.a.b@", u"@P.a.b",
                             u"@P.a.b@c", u"@P.a.b.c@", u"@F.a@", u"@P", u"@", u""}) {
    EXPECT_FALSE(is_flag_symbol(Id(name))) << Thin(name);
  }
}

TEST_F(Model, FlagsSetAndTestTheRegister) {
  const std::pair<std::vector<FatView>, bool> cases[] = {
      {{u"@P.A.x@", u"@R.A.x@"}, true},
      {{u"@P.A.x@", u"@R.A.y@"}, false},
      {{u"@N.A.x@", u"@U.A.x@"}, false},
      {{u"@N.A.x@", u"@U.A.y@", u"@R.A.y@"}, true},
      {{u"@N.A.x@", u"@D.A.x@"}, true},
      {{u"@N.A.x@", u"@D.A.y@"}, false},
      {{u"@U.A.x@", u"@D.A@"}, false},
      {{u"@U.A.x@", u"@C.A@", u"@D.A@"}, true},
      {{u"@P.A.x@", u"@E.A.B@", u"@E.B.A@"}, true},
      {{u"@P.A.x@", u"@P.B.y@", u"@E.A.B@"}, false},
      {{u"@P.B.y@", u"@S.A.B@", u"@R.A.y@", u"@E.A.B@"}, true},
      {{u"@F@"}, false}};
  for (const auto& test : cases) {
    // The flags become one path that reads nothing, so applying it to the empty string gives a
    // result exactly when every flag on it passes.
    netwriter::Labels path;
    for (const FatView flag : test.first) path.push_back({netwriter::Symbol(flag), u""});
    EXPECT_EQ(!Cascade({Load(Accepting({path}))}).Apply("").empty(), test.second) << &test - cases;
  }
}

TEST_F(Model, AlphabetsConvertAndCombine) {
  const LABEL_ID a = Id(u"a"), b = Id(u"b"), c = Id(u"c");
  // A binary vector is indexed by label id, so its length is the highest id plus one. NO_LABEL is
  // left out, and the way back yields the ids in ascending order, in the same ALPHABET object.
  ALPHABET* alph = LABEL_TO_BINARY(List({c, NO_LABEL, a}));
  EXPECT_EQ(alph->length, c + 1U);
  EXPECT_EQ(alph->capacity, 16U);
  EXPECT_THAT(BINARY_TO_LABEL(alph)->entries(), ElementsAre(a, c));
  EXPECT_EQ(alph->capacity, 4U);
  EXPECT_EQ(Names(alph_add_label(alph, EPSILON)), "a c");
  EXPECT_EQ(Names(alph_union_copy(List({b}), alph)), "a b c");
  EXPECT_EQ(alph_difference(alph, alph)->length, 0U);
  EXPECT_EQ(Names(alph_add_label(alph_difference(alph, List({c})), b)), "a b");
  EXPECT_EQ(BINARY_TO_LABEL(MAKE_ALPH(5, AlphType::binary_vector))->items, nullptr);

  alph_difference(List({EPSILON, a}), nullptr);
  EXPECT_EQ(Said(), "Programmer alert: EPSILON in SIGMA.\n");
  LABELS_TO_ALPH(std::vector<LABEL_ID>{99});
  EXPECT_EQ(Said(), "[Bad label id|LABELS_TO_ALPH|99]");
}

TEST_F(Model, LabelsAndSigmaFollowTheArcs) {
  NETWORK* net = Load(Accepting({netwriter::Pair(u"ab", u"c")}), {.extra_symbols = {u"z"}});
  EXPECT_EQ(Names(lower_symbols(*net)), "c");
  EXPECT_EQ(Names(sigma_extras(*net)), "z");
  // The arc a:c becomes d behind the back of the network's alphabets. The update then drops a and
  // c from the sigma but keeps z, which was never on an arc.
  net->start_state->arcs->label = Id(u"d");
  update_net_labels_and_sigma(*net);
  EXPECT_EQ(Names(net->labels), "b:0 d");
  EXPECT_EQ(Names(net->sigma), "b z d");

  // With both alphabets gone, SIGMA can only collect from the arcs, so z is lost. Two calls give a
  // single warning, since the first leaves its result in the network.
  net->labels = net->sigma = nullptr;
  EXPECT_EQ(Names(SIGMA(*net)), "b d");
  SIGMA(*net);
  EXPECT_EQ(Said(), "% Warning: NET_labels unspecified in 'SIGMA' (0)\n");
}

TEST_F(Model, APropertyIsReplacedInPlaceAndSharedNamesSurvive) {
  // The second A takes over the place of the first, so the list stays A, B, with the number 2
  // where the string was.
  NETWORK* net =
      Load({}, {.properties = {{u"A", Hex("02 01 00 78")}, {u"B", Hex("00 01")}, {u"A", Hex("00 02")}}});
  EXPECT_EQ(net->properties->value->number(), 2);
  EXPECT_EQ(get_prop(*net, u"B")->number(), 1);
  EXPECT_EQ(net->properties->next->next, nullptr);

  // This name belongs to the label table. As the name of a property it is only borrowed, and
  // FREE_NETWORK must leave it alone.
  const FAT_CHAR* label_name = label_of(Id(u"label")).name.data();
  ADD_PROP(*net, Name(keyword_name()), nullptr);
  ADD_PROP(*net, Name(label_name), nullptr);
  FREE_NETWORK(net);
  EXPECT_TRUE(is_label_name(label_name));
  EXPECT_FALSE(is_standard_name(THIN_TO_TEMP_FAT("SIGMA")));
}

TEST_F(Model, FreeingReturnsSharedArcsOnceAndSparesPermanentNetworks) {
  NETWORK* net = Load(Accepting({netwriter::Same(u"a"), netwriter::Same(u"b")}));
  // The second state now borrows the tail of the start state's arc list, so one arc is reached
  // from two states and must still go back to the heap just once.
  net->states->next->arcs = net->start_state->arcs->next;
  net->flags = {NetFlag::shared_arcs, NetFlag::permanent};
  FREE_NETWORK(net);
  EXPECT_EQ(Said(), "% Warning: Wrong file format: can't free the network... in 'FREE_NETWORK' (0)\n");
  EXPECT_EQ(HEAP_ITEMS(*heaps.arcs, false), 2);
  net->flags.clear(NetFlag::permanent);
  FREE_NETWORK(net);
  EXPECT_EQ(HEAP_ITEMS(*heaps.arcs, false), 0);
  EXPECT_TRUE(MAKE_NETWORK()->flags == FlagSet<NetFlag>());
}

TEST_F(Model, ANetworkVectorKeepsItsItemsWhenItCannotGrow) {
  NETWORK* net = make_empty_network();
  NV nv{{net}};
  // The count is what to add, not the new size: one item becomes three, which is why the reversal
  // moves the network to position 2 and position 3 is outside.
  EXPECT_TRUE(EXPAND_NV(nv, 2));
  EXPECT_FALSE(EXPAND_NV(nv, nv.nets.max_size()));
  EXPECT_EQ(Said(), "[Out of memory|EXPAND_NV|0]");
  REVERSE_NV(&nv);
  EXPECT_EQ(nv_get(&nv, 2), net);
  EXPECT_EQ(nv_get(&nv, 3), nullptr);
  EXPECT_EQ(nv_get(&nv, -1), nullptr);
  EXPECT_EQ(Said(), "*** No net at position 3\n*** No net at position -1\n");
}

}  // namespace
}  // namespace fsm
