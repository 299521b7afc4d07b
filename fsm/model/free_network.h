#pragma once

#include "fsm/model/network.h"

namespace fsm {

// Frees a network and all it owns. Null is ignored; a permanent network stays, with a warning.
void FREE_NETWORK(NETWORK* net);
using OwnedNetwork = Owner<NETWORK, FREE_NETWORK>;

// Frees the record and all it owns but its states and arcs. A compacted network's mapped view is released.
void free_network_contents(NETWORK* net);
// Frees each arc once where states share the tails of their arc lists.
void free_shared_arcs(NETWORK& net);

// Frees what any network holds outside the heaps, so that the heaps can go all at once.
void free_all_network_contents();

// Frees the transition table of a network that has one. This library knows of no such tables itself.
inline void (*free_transition_table_hook)(NETWORK& net) = nullptr;

}  // namespace fsm
