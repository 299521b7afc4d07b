/*
 * Groups a network's labels by the symbol that each shows on one side, as the lookup tables give
 * it. The range map takes two passes: labels are counted by symbol, then each counted symbol's
 * range is filled and must reach its count. The match table groups labels by representative first,
 * then each group by symbol. The network keeps the results per side, so later requests reuse them.
 */
#include "fsm/lookup/match_table.h"

#include <map>
#include <utility>

#include "fsm/lookup/lookup_tables.h"
#include "fsm/model/label_sets.h"
#include "fsm/model/network_alphabets.h"
#include "fsm/support/io.h"

namespace fsm {
namespace {

// Brings the lookup tables up to date too, since restoring a label set interns labels.
const ALPHABET* full_label_set(NETWORK& net) {
  const bool reduced = net.flags.has(NetFlag::reduced_label_set);
  const ALPHABET* labels = reduced ? RESTORE_LABEL_SET(net) : net.labels ? net.labels : labels_from_arcs(net);
  return labels && MAKE_LOOKUP_TABLES() ? labels : nullptr;
}

std::unique_ptr<RANGE_MAP> build_range_map(NETWORK& net, Side side) {
  std::size_t highest_id = 0;
  std::size_t label_total = 0;
  const std::vector<std::size_t> counts = COLLECT_ATOMS(net, side, highest_id, label_total);
  if (counts.empty()) return nullptr;

  // The array must reach OTHER, whose range is read below even when no label has that symbol.
  auto map = std::make_unique<RANGE_MAP>(
      RANGE_MAP{side, std::vector<RANGE>(std::max<std::size_t>(highest_id, OTHER) + 1)});
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
    if (counts[symbol] == 0) continue;
    if (!map_symbol_range(net, map->ranges[symbol], static_cast<LABEL_ID>(symbol), counts[symbol], side))
      return nullptr;
  }
  // With no label for OTHER, its range holds OTHER itself as the one label.
  if (map->ranges[OTHER].labels.empty()) map->ranges[OTHER] = {OTHER, {OTHER}};
  return map;
}

// Null, after the report, when the vector cannot be had: the table is then made without it.
std::unique_ptr<RANGE_VECTOR> group_by_symbol(std::span<const LABEL_ID> labels, Side side) {
  // The map iterates in ascending symbol order, which the binary search in
  // RANGE_VECTOR::labels_with depends on. Labels that show symbols 8, 3, 8 give two ranges: 3 with
  // one label, then 8 with two.
  std::map<LABEL_ID, std::vector<LABEL_ID>> groups;
  for (const LABEL_ID label : labels) groups[lookup_table(side).visible[label]].push_back(label);
  std::unique_ptr<RANGE_VECTOR> vector(MAKE_RANGE_VECTOR(groups.size()));
  if (!vector) return nullptr;
  auto range = vector->ranges.begin();
  for (auto& [symbol, group] : groups) *range++ = {symbol, std::move(group)};
  return vector;
}

}  // namespace

bool SET_RANGE(RANGE& range, LABEL_ID symbol, std::size_t length, const char* routine) {
  range.symbol = symbol;
  range.labels.clear();
  return allocating(routine, [&] { range.labels.reserve(length); });
}

bool MAKE_MATCH_TABLE(RANGE& range, LABEL_ID symbol) {
  // The size is passed by value, so it is still the old count after SET_RANGE clears the labels.
  return SET_RANGE(range, symbol, range.labels.size(), "MAKE_MATCH_TABLE");
}

const RANGE_MAP* MAKE_RANGE_MAP(NETWORK& net, Side side) {
  RANGE_MAP*& map = net.range_maps[side];
  const bool sides_differ = net.arity > 1 || net.flags.has(NetFlag::reduced_label_set);
  // A lower slot that shares the upper map is recognised by the map's side. Overwriting it loses
  // nothing, as the upper slot still holds that map. When the sides do not differ, the shared map
  // serves both.
  if (!map || (map->side != side && sides_differ)) {
    map = allocating("MAKE_RANGE_MAP", [&] { return build_range_map(net, side).release(); });
  }
  return map;
}

void share_upper_range_map(NETWORK& net) {
  auto& [upper, lower] = net.range_maps;
  // Equal pointers mean the map is already shared, and deleting it would leave the upper slot
  // dangling.
  if (lower != upper) delete std::exchange(lower, upper);
}

void free_range_maps(NETWORK& net) {
  // Sharing first leaves one map at most, so a single delete is enough and none is freed twice.
  share_upper_range_map(net);
  delete std::exchange(net.range_maps, {}).upper;
}

// Assigning a new vector gives the storage back, where clear() would keep the capacity.
void free_range_entries(std::vector<RANGE>& ranges) { ranges = std::vector<RANGE>(); }

std::vector<std::size_t> COLLECT_ATOMS(NETWORK& net, Side side, std::size_t& highest_id,
                                       std::size_t& label_total) {
  const ALPHABET* labels = full_label_set(net);
  std::vector<std::size_t> counts;
  if (!labels || !LABEL_TO_BINARY(SIGMA(net)) ||
      !allocating("COLLECT_ATOMS", [&] { counts.resize(label_count()); })) {
    return counts;
  }
  // Starting from the sigma's length makes the range map extend at least that far when all label
  // ids are lower.
  highest_id = net.sigma->length;
  label_total = 0;
  for_each_member(labels, [&](LABEL_ID label) {
    highest_id = std::max<std::size_t>(highest_id, label);
    ++counts[lookup_table(side).visible[label]];
    ++label_total;
  });
  return counts;
}

bool map_symbol_range(NETWORK& net, RANGE& range, LABEL_ID symbol, std::size_t count, Side side) {
  const ALPHABET* labels = full_label_set(net);
  if (!labels || !SET_RANGE(range, symbol, count)) return false;
  const std::vector<LABEL_ID>& visible = lookup_table(side).visible;
  // The bound on the size keeps the range within the room reserved for it.
  for_each_member(labels, [&](LABEL_ID label) {
    if (visible[label] == symbol && range.labels.size() < count) range.labels.push_back(label);
  });
  if (range.labels.size() == count) return true;
  // The range is empty here, and OTHER or STAR_SYMBOL may then stand for itself as the single
  // expected label.
  if (count == 1 && (symbol == OTHER || symbol == STAR_SYMBOL)) {
    range.labels.push_back(symbol);
    return true;
  }
  print_label(symbol, stderr, false);
  io_fprintf(stderr, "\n");
  raise_error("Missing label", "map_symbol_range", symbol);
  return false;
}

std::span<const LABEL_ID> RANGE_VECTOR::labels_with(LABEL_ID symbol) const {
  // The search finds the first range not below the symbol, so equality must be checked: among
  // ranges 3 and 8, a search for 5 lands on 8 and yields nothing.
  const auto range = std::ranges::lower_bound(ranges, symbol, {}, &RANGE::symbol);
  return range != ranges.end() && range->symbol == symbol ? range->labels : std::span<const LABEL_ID>();
}

RANGE_VECTOR* MAKE_RANGE_VECTOR(std::size_t length) {
  return allocating("MAKE_RANGE_VECTOR", [&] { return new RANGE_VECTOR{std::vector<RANGE>(length)}; });
}

void free_range_record(RANGE_VECTOR* record) { delete record; }

MATCH_TABLE* make_match_table(NETWORK& net, Side side) {
  if (!net.flags.has(NetFlag::reduced_label_set)) {
    programming_error("make_match_table", "The nework does not have a reduced labelset.\n");
  }
  const ALPHABET* representatives = full_label_set(net);
  if (!representatives) return nullptr;
  return allocating("MAKE_MATCH_TABLE", [&] {
    auto table = std::make_unique<MATCH_TABLE>();
    // In this set, the item at a label's index is its representative. If items 5, 7 and 9 hold 5,
    // 5 and 9, members grows to ten entries, with labels 5 and 7 under 5, and 9 under 9.
    for_each_member(representatives, [&](LABEL_ID label) {
      const LABEL_ID representative = representatives->items[label];
      if (representative >= table->members.size()) table->members.resize(representative + 1);
      table->members[representative].symbol = representative;
      table->members[representative].labels.push_back(label);
    });
    for (const RANGE& members : table->members) {
      // An entry is pushed even for an empty group, to keep by_label parallel to members.
      table->by_label.push_back(members.labels.empty() ? nullptr : group_by_symbol(members.labels, side));
    }
    return table.release();
  });
}

const MATCH_TABLE* get_match_table(NETWORK& net, Side side) {
  // A failed attempt leaves the slot null, so the next request tries again.
  if (!net.match_tables[side]) net.match_tables[side] = make_match_table(net, side);
  return net.match_tables[side];
}

void free_match_table(MATCH_TABLE* table) { delete table; }

}  // namespace fsm
