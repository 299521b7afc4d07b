// Lets the caller of a run cut paths short by what they write.
//
// Cutting a path is exact only on a network whose input side has no loop that consumes nothing: the search
// would otherwise have met that loop, and said so, down a path that it no longer takes. A caller therefore
// gives a filter only to a run on a network of which input_may_loop_silently is false.
//
// The one filter of the system is used only where every layer lets it through:
// - the user-lexicon verifier gives a prefix test of its keys, unless it has no memory for their tree
//   (VerifierUserLexicon::Check);
// - the engine's glue makes the filter of it, for an apply up (AnyFstResult);
// - the strategy hands it on only when it has one step, since with fewer results a step might not be the
//   one that answers (fst_strategy_apply.cpp);
// - the step gives it to a run only when its template has one network, and that network is quiet as above,
//   as decided at the first run that asks (XFFstComposeApplyTakesFilter);
// - the search asks it before each move of that network's path.

#pragma once

#include <cstddef>

#include "fsm/apply/context.h"

namespace fsm {

class PathFilter {
 public:
  // Whether the path of `depth` moves may go on by an arc with the label. The search only ever extends its
  // path at the end, so a call for `depth` forgets what was asked about longer paths.
  virtual bool allows(std::size_t depth, LABEL_ID label) = 0;

 protected:
  ~PathFilter() = default;
};

// Whether some state reached from the start can be left and reached again without consuming input, through
// EPSILON, ALTCHAIN or flag diacritics. It answers true where it cannot tell: for networks with a reduced
// label set, arc vectors or lazy states, and when out of memory.
bool input_may_loop_silently(NETWORK& net, APPLY_DIRECTION direction);

// What an arc with the label writes on a path of the run, as a path without OTHER writes it; EPSILON for
// nothing.
LABEL_ID written_symbol(LABEL_ID label, APPLY_DIRECTION direction);

}  // namespace fsm
