// Two tables that tell which of a network's labels have a given symbol on one side: the range map, for the
// vector states of a network, and the match table, for the arcs of one with a reduced label set. In both, an
// invisible symbol counts as EPSILON. The makers return null on failure.

#pragma once

#include <vector>

#include "fsm/model/network.h"

namespace fsm {

// The labels that share a symbol.
struct RANGE {
  LABEL_ID symbol = EPSILON;
  std::vector<LABEL_ID> labels;
};

// Empties the range and makes room for `length` labels. Returns false when out of memory.
bool SET_RANGE(RANGE& range, LABEL_ID symbol, std::size_t length, const char* routine = "SET_RANGE");
// The same, for as many labels as the range has now.
bool MAKE_MATCH_TABLE(RANGE& range, LABEL_ID symbol);

struct RANGE_MAP {
  std::span<const LABEL_ID> labels_with(LABEL_ID symbol) const {
    return symbol < ranges.size() ? ranges[symbol].labels : std::span<const LABEL_ID>();
  }

  Side side;
  std::vector<RANGE> ranges;  // By symbol.
};

// The network's map for a side, made when missing. It always has a range for OTHER.
const RANGE_MAP* MAKE_RANGE_MAP(NETWORK& net, Side side);
// Installs the upper map for the lower side too. Where the sides differ, the lower gets a map of its own as
// soon as one is asked for.
void share_upper_range_map(NETWORK& net);
void free_range_maps(NETWORK& net);
void free_range_entries(std::vector<RANGE>& ranges);

// By symbol, the number of the network's labels that have it on the side. Empty on failure.
std::vector<std::size_t> COLLECT_ATOMS(NETWORK& net, Side side, std::size_t& highest_id,
                                       std::size_t& label_total);
// Fills the range of a symbol that `count` labels have; finding fewer is an error. Returns false on failure.
bool map_symbol_range(NETWORK& net, RANGE& range, LABEL_ID symbol, std::size_t count, Side side);

// Only the ranges that have labels, in the order of their symbols.
struct RANGE_VECTOR {
  std::span<const LABEL_ID> labels_with(LABEL_ID symbol) const;

  std::vector<RANGE> ranges;
};

RANGE_VECTOR* MAKE_RANGE_VECTOR(std::size_t length);
void free_range_record(RANGE_VECTOR* record);

// Both are indexed by the labels on the arcs.
struct MATCH_TABLE {
  std::vector<RANGE> members;  // All the labels that it stands for.
  // The same by their symbol; null when there are none, or when there was no memory for them.
  std::vector<std::unique_ptr<RANGE_VECTOR>> by_label;
};

// A network without a reduced label set is a programming error.
MATCH_TABLE* make_match_table(NETWORK& net, Side side);
// The network's table for a side, made when missing.
const MATCH_TABLE* get_match_table(NETWORK& net, Side side);
void free_match_table(MATCH_TABLE* table);

}  // namespace fsm
