// The symbols and labels of a network record. After an error these give null or false.

#pragma once

#include "fsm/model/network.h"
#include "fsm/reader/byte_source.h"

namespace fsm {

// Interns the atoms and gives the list that labels index: EPSILON, OTHER, then the atoms.
OwnedAlphabet get_atoms(ByteSource& source, LABEL_ID& highest_id);

// Both set the network's labels, in file order and with EPSILON if it occurs. The first also sets its sigma.
bool GET_ALPHABET(NETWORK& net, ByteSource& source);
bool GET_LABEL_ALPHABET(NETWORK& net, ByteSource& source);

// Takes EPSILON out of a list. It is an error unless it is there exactly once.
void REMOVE_EPSILON(ALPHABET& labels);

// Reports "Out of memory" in the reader's name and gives null.
NETWORK* network_out_of_memory();

}  // namespace fsm
