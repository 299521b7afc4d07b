// Whether a network can begin to read a text: a question that lets a search leave out, at once, whatever
// would only lead to texts that the network cannot read.

#pragma once

#include <span>

#include "fsm/apply/context.h"

namespace fsm {

// Whether some path of the context's network, from its start, may consume the symbols in their order, on the
// side that the context reads. False only when none can, so that no text beginning with the symbols gives a
// result; it errs only towards true: flag diacritics are crossed as if they allowed anything, OTHER reads any
// symbol, and a network that is vectorized, or whose paths spread over too many states, may read anything.
// NO_LABEL stands for a symbol that no arc names, which only OTHER reads. The context must have been prepared
// for its network (prepare_apply_context). Allocates nothing.
bool may_read_prefix(const APPLY_CONTEXT& context, std::span<const LABEL_ID> symbols);

}  // namespace fsm
