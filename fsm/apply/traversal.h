// Applies networks depth first. Results come in arc order; in a cascade, each path of one level runs the next
// level to its end before the search goes on. However a run ends, it leaves the contexts and the flag
// registers ready for the next.

#pragma once

#include "fsm/apply/context.h"

namespace fsm {

// Runs the whole cascade on the first context's input and returns the number of results. An output function
// that ends the run (offer_io_sequence) leaves the number of those found until then.
std::size_t apply_context_vector(APPLY_CONTEXT_VECTOR& vector);

// Runs the next level of the context's vector: the first when none is running, and otherwise the one after
// this context, on the output of its current path. It is the output function of every level but the last.
void recurse_depth_1st_apply(APPLY_CONTEXT& context);

// Runs one level with the traversal that its network calls for, and sets its result count.
void run_apply_context(APPLY_CONTEXT& context);

// Both return the number of calls of the output function. An arc that would close a loop without consuming
// input is skipped, and the run ends with a line about it on stdout. The second, for composite networks,
// notices such a loop up to one round later.
std::size_t apply_depth_first(APPLY_CONTEXT& context);
std::size_t apply_depth_first_direct(APPLY_CONTEXT& context);

// The symbol at the input position, read and kept if it has not been yet.
inline ReadResult peek_input_symbol(APPLY_CONTEXT& context, LABEL_ID& symbol) {
  LAB_VECTOR& symbols = context.input->symbols;
  if (context.input_position < symbols.length) {
    symbol = symbols.slots[context.input_position];
    return ReadResult::symbol;
  }
  const ReadResult result = context.input_reader(symbol, context);
  return lab_vector_push(symbols, symbol) > 0 ? result : ReadResult::failed;
}

// Whether OTHER on an arc matches the symbol.
inline bool outside_sigma(LABEL_ID symbol, const APPLY_CONTEXT& context) {
  return symbol != NO_LABEL && !(context.sigma && context.sigma->contains(symbol));
}

// Whether the OTHER that the previous level put at the input position can be the symbol. The second form also
// serves the first level, where it can be any.
bool other_matches_in_cascade(const APPLY_CONTEXT& context, LABEL_ID symbol);
bool other_matches_in_cascade_checked(const APPLY_CONTEXT& context, LABEL_ID symbol);

}  // namespace fsm
