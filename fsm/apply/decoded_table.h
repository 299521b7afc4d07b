// Fast path, for a compacted network: its arcs decoded once into an arc table (fsm/model/arc_table.h), which
// the search then reads as it reads the table of a network in the standard form, with the same notes of
// deterministic states.
//
// The table is made the first time the network is searched, by a walk from the start state that decodes each
// state it reaches just as CompactedArcs does. So it holds what a search of the block would read, and nothing
// of bytes that no path reaches. A state of the table is a state as CompactedArcs names it, an offset with
// the finality that the arcs leading there give it, and numbers go in the order the walk meets them, the
// start first.
//
// The walk gives up when the table would hold more arcs than one for every two bytes of the block, which only
// a block whose states overlap can ask for, or when there is no memory for it. The network is then searched
// as it is, by decoding its bytes, as it is with the fast paths off.

#pragma once

#include "fsm/model/arc_table.h"

namespace fsm {

// The table of a compacted network, made at the first call; null when it cannot be had.
ARC_TABLE* decoded_arc_table(NETWORK& net);

}  // namespace fsm
