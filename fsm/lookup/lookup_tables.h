// The two sides of every label in flat arrays, for the traversal to index by label id.

#pragma once

#include <vector>

#include "fsm/model/network.h"

namespace fsm {

// ALTCHAIN and flag diacritics stand on arcs but consume nothing.
inline bool is_invisible(LABEL_ID symbol) { return symbol == ALTCHAIN || label_of(symbol).flag; }

struct SideTable {
  std::vector<LABEL_ID> symbols;  // With EPSILON for the label ALTCHAIN.
  std::vector<LABEL_ID> visible;  // With EPSILON for every invisible symbol.
};

// Covers the labels interned so far; the arrays may move. Returns false when out of memory.
bool MAKE_LOOKUP_TABLES();
void free_lookup_tables();

const SideTable& lookup_table(Side side);

}  // namespace fsm
