// Whether a network can begin to read a text: a question that lets a search leave out, at once, whatever
// would only lead to texts that the network cannot read.

#pragma once

#include <span>
#include <vector>

#include "fsm/apply/context.h"

namespace fsm {

// How many of the symbols, from the first, some path of the context's network may consume in their order
// from its start, on the side that the context reads: fewer than all only when no path consumes one more, so
// that no text that begins with those gives a result. It errs only towards more: flag diacritics are crossed
// as if they allowed anything, OTHER reads any symbol, and a network that is vectorized, or whose paths
// spread over too many states, may read anything. NO_LABEL stands for a symbol that no arc names, which only
// OTHER reads. The context must have been prepared for its network (prepare_apply_context). Allocates
// nothing.
std::size_t readable_prefix_length(const APPLY_CONTEXT& context, std::span<const LABEL_ID> symbols);

// Appends the input symbols that some path may consume after the symbols, OTHER among them where it may
// consume anything, and nothing when no path reads the symbols. False, when it cannot tell, as where
// readable_prefix_length would err: then anything may follow.
bool symbols_after_prefix(const APPLY_CONTEXT& context, std::span<const LABEL_ID> symbols,
                          std::vector<LABEL_ID>& after);

}  // namespace fsm
