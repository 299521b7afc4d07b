#pragma once

#include <array>
#include <bit>

#include "fsm/model/label.h"
#include "fsm/support/heap.h"

namespace fsm {

// Heap k of alphabet items has arrays of 2^k items; the last has room for the longest alphabet.
inline constexpr std::size_t kAlphabetItemHeaps =
    std::countr_zero(std::bit_ceil(std::size_t{MAX_LABEL} + 1)) + 1;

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
  std::array<HEAP*, kAlphabetItemHeaps> alphabet_items = {};  // Heap k has arrays of 2^k items.
  // What solution trees hold below their roots, so that it can go back to the system (solution_tree.h).
  HEAP* tree_states = nullptr;
  HEAP* tree_arcs = nullptr;
  std::size_t tree_cells = 0;  // In use in those two.
};

inline constinit ModelHeaps heaps;

}  // namespace fsm
