#pragma once

#include <array>

#include "fsm/support/heap.h"

namespace fsm {

// The heaps in which networks live, from init_fst_library until reclaim_fst_library.
struct ModelHeaps {
  HEAP* networks = nullptr;
  HEAP* alphabets = nullptr;
  HEAP* states = nullptr;
  HEAP* arcs = nullptr;
  HEAP* parse_vectors = nullptr;
  HEAP* parse_nodes = nullptr;
  HEAP* parse_tables = nullptr;
  // These are made on first use.
  HEAP* arc_vectors = nullptr;
  std::array<HEAP*, 17> alphabet_items = {};  // Heap k has arrays of 2^k items.
};

inline constinit ModelHeaps heaps;

}  // namespace fsm
