/*
 * Handles growable lists of network pointers, whose networks are left alone unless
 * FREE_NV_AND_NETWORKS is the call that frees the list.
 */
#include "fsm/model/network_vector.h"

#include "fsm/model/free_network.h"
#include "fsm/support/io.h"

namespace fsm {

NV* MAKE_NV(std::size_t count) {
  return allocating("MAKE_NV", [&] { return new NV{std::vector<NETWORK*>(count)}; });
}

bool EXPAND_NV(NV& nv, std::size_t count) {
  return allocating("EXPAND_NV", [&] { nv.nets.insert(nv.nets.end(), count, nullptr); });
}

NETWORK* nv_get(const NV* nv, int position) {
  if (nv && position >= 0 && position < std::ssize(nv->nets)) return nv->nets[position];
  io_fprintf(stderr, "*** No net at position %d\n", position);
  return nullptr;
}

void REVERSE_NV(NV* nv) {
  if (nv) std::ranges::reverse(nv->nets);
}

void free_nv(NV* nv) { delete nv; }

void FREE_NV_AND_NETWORKS(NV* nv) {
  // The slots are handed over one by one, so a network must not stand in two of them.
  if (nv) std::ranges::for_each(nv->nets, FREE_NETWORK);
  free_nv(nv);
}

}  // namespace fsm
