/*
 * Keeps two arrays per side, indexed by label id, in step with the global label count. A call
 * fills in only the labels added since the last one, and is a single comparison when there are
 * none.
 */
#include "fsm/lookup/lookup_tables.h"

#include "platform/immortal.h"

namespace fsm {
namespace {

struct LookupTables {
  BySide<SideTable> sides;
  std::size_t covered = 0;
};
constinit platform::Immortal<LookupTables> tables;

void cover_new_labels() {
  for (const Side side : {Side::upper, Side::lower}) {
    SideTable& table = tables->sides[side];
    table.symbols.resize(label_count());
    table.visible.resize(label_count());
    for (std::size_t id = tables->covered; id < label_count(); ++id) {
      const LABEL_ID symbol = side_id(static_cast<LABEL_ID>(id), side);
      table.symbols[id] = id == ALTCHAIN ? EPSILON : symbol;
      table.visible[id] = is_invisible(symbol) ? EPSILON : symbol;
    }
  }
  // Set only after both sides are filled, so a failure midway leaves the whole stretch to be
  // redone.
  tables->covered = label_count();
}

}  // namespace

bool MAKE_LOOKUP_TABLES() {
  return tables->covered == label_count() || allocating("MAKE_LOOKUP_TABLES", cover_new_labels);
}

void free_lookup_tables() { *tables = LookupTables(); }

const SideTable& lookup_table(Side side) { return tables->sides[side]; }

}  // namespace fsm
