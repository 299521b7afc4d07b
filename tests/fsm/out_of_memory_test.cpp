/*
 * Makes allocations fail one after another and checks that the library reports it and stays
 * usable. FailingAllocation(i, i) strikes the allocation with index i, counted from 0, while the
 * object lives. The loops raise i until a run finishes without being struck, so each allocation of
 * the tested calls gets its turn.
 */
#include "fsm/apply/traversal.h"
#include "fsm/library.h"
#include "fsm/lookup/match_table.h"
#include "fsm/model/arc_vectors.h"
#include "fsm/reader/network_reader.h"
#include "tests/fsm/fsm_test.h"
#include "tests/xfbase/failing_allocation.h"

namespace fsm {
namespace {

class FsmOutOfMemory : public FsmTest {
 protected:
  // From setting the library up to the number of results. Allocates nothing of its own.
  static std::size_t LoadAndApply(std::FILE* stream) {
    const Owner<NV, free_nv> nv(init_fst_library() ? NV_FROM_STREAM(stream) : nullptr);
    if (!nv) return 0;
    vectorize_net(*nv->nets[0], 1);
    APPLY_CONTEXT model;
    model.obey_flags = true;
    // Declared after the networks, so it is destroyed before them.
    const Owner<APPLY_CONTEXT_VECTOR, free_apply_context_vector> vector(
        create_apply_context_vector(*nv, add_to_solution_tree, APPLY_DIRECTION::down, model));
    if (!vector || !set_context_input(vector->first(), "bx")) return 0;
    apply_context_vector(*vector);
    return vector->last().results->count;
  }
};

TEST_F(FsmOutOfMemory, InterningGivesAnErrorCode) {
  for (int i = 0;; ++i) {
    LABEL_ID id = 0;
    const LabelResult result = [&] {
      // The lambda confines the failure to the interning, so Said() below can allocate again.
      const test::FailingAllocation failure(i, i);
      return intern_atomic_label(u"@P.A.x@", id);
    }();
    const bool failed = !Said().empty();
    ASSERT_EQ(result != LabelResult::ok, failed);
    // The success after all the failures still gets the first free id, so no failed attempt has
    // used one up.
    ASSERT_EQ(id, failed ? NO_LABEL : RESERVED_LABEL_COUNT);
    if (!failed) break;
  }
  EXPECT_NE(label_of(RESERVED_LABEL_COUNT).flag, nullptr);
}

TEST_F(FsmOutOfMemory, TheSteadyStateAllocatesNothing) {
  using namespace netwriter;
  const Network network = Accepting({{{u"@P.A.x@", u""}, {u"a", u"a"}, {kOther, kOther}}});
  for (const OutputFunction output : {collect_io_sequence, add_to_solution_tree}) {
    Cascade cascade({Load(network), Load(network, {Form::compacted})}, APPLY_DIRECTION::down, output);
    // The levels exchange their sequences, so it takes two runs to have used them all.
    cascade.Apply("ax");
    cascade.Apply("ax");
    // From here the very first allocation would fail, and happened() would show that one was asked
    // for.
    const test::FailingAllocation failure(0, 0);
    reset_apply_context_vector(*cascade.vector);
    set_context_input(cascade.vector->first(), "ax");
    EXPECT_EQ(apply_context_vector(*cascade.vector), 1U);
    EXPECT_FALSE(failure.happened());
  }
}

TEST_F(FsmOutOfMemory, AMatchTableLacksOnlyTheRangeVectorThatCouldNotBeMade) {
  using namespace netwriter;
  NETWORK* net = Load(Accepting({Same(u"dc")}),
                      {Form::standard, kReducedLabelSet, ClassProperties({Same(u"dba"), Same(u"c")})});
  // Doing this in advance keeps its allocations out of the loop.
  free_match_table(make_match_table(*net, Side::lower));  // Restores the label set once and for all.
  bool vector_failed = false;
  bool struck = true;
  for (int i = 0; struck; ++i) {
    const test::FailingAllocation failure(i, i);
    const Owner<MATCH_TABLE, free_match_table> table(make_match_table(*net, Side::lower));
    // Taken before Said(), so that only the allocations of make_match_table count.
    struck = failure.happened();
    const std::string said = Said();
    if (said != "[Out of memory|MAKE_RANGE_VECTOR|0]") {
      EXPECT_EQ(said, struck ? "[Out of memory|MAKE_MATCH_TABLE|0]" : "") << "allocation " << i;
      continue;
    }
    vector_failed = true;
    ASSERT_NE(table, nullptr) << "allocation " << i;
    EXPECT_EQ(Names(table->members.at(Id(u"d")).labels), "d b a");
    // Exactly one of the two vectors is missing; the table and its members are complete.
    EXPECT_NE(table->by_label.at(Id(u"d")) == nullptr, table->by_label.at(Id(u"c")) == nullptr);
  }
  EXPECT_TRUE(vector_failed);
}

TEST_F(FsmOutOfMemory, EveryFailureIsReportedAndNoneIsFatal) {
  using namespace netwriter;
  const Network network = Accepting({{{u"@P.A.x@", u""}, {u"a", u"b"}, {kOther, kOther}}});
  // The input "bx" depends on these classes: the first network has an arc for a:b alone, which
  // also stands for b:a. It turns "bx" into "ax", and the second turns that back into "bx", the
  // one result.
  const std::vector properties =
      ClassProperties({{{u"a", u"b"}, {u"b", u"a"}}, {{u"@P.A.x@", u""}}, {{kOther, kOther}}});
  const platform::File stream =
      test::StreamOf(File({Record(network, {Form::standard, kReducedLabelSet | kDeterministic, properties}),
                           Record(network, {Form::compacted})}));
  for (const bool throws : {false, true}) {
    hook_throws = throws;
    bool struck = true;
    for (int i = 0; struck; ++i) {
      // Each round starts without a library, so that setting it up is struck as well.
      reclaim_fst_library();
      std::rewind(stream.get());
      std::size_t results = 0;
      {
        const test::FailingAllocation failure(i, i);
        try {
          results = LoadAndApply(stream.get());
        } catch (const Error&) {
        }
        struck = failure.happened();
      }
      // A failure may pass in silence only if the result is still found.
      EXPECT_TRUE(!Said().empty() || results == 1) << "allocation " << i;
    }
  }
}

}  // namespace
}  // namespace fsm
