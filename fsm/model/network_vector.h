#pragma once

#include <vector>

#include "fsm/model/network.h"

namespace fsm {

// The networks of a file, or of a cascade. The vector does not own them.
struct NV {
  std::vector<NETWORK*> nets;
};

// The new slots are null. On failure MAKE_NV gives null, and EXPAND_NV false and the vector as it was.
NV* MAKE_NV(std::size_t count);
bool EXPAND_NV(NV& nv, std::size_t count);

// Gives null, with a message on stderr, when there is no such position.
NETWORK* nv_get(const NV* nv, int position);

// All ignore null.
void REVERSE_NV(NV* nv);
void free_nv(NV* nv);
void FREE_NV_AND_NETWORKS(NV* nv);

}  // namespace fsm
