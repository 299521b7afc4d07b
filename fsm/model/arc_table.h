// A copy of the arcs of a network, laid out for reading: each state's arcs side by side in one array, and
// states named by their numbers. A traversal walks it without following a pointer from arc to arc, touching
// the records of states or decoding bytes. The reader makes it for the standard form, where
// NETWORK::arc_table says when it must go, and the search for the compacted one (fsm/apply/decoded_table.h).

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fsm/model/network.h"

namespace fsm {

struct TABLE_ARC {
  LABEL_ID label = NO_LABEL;
  std::uint32_t target = 0;  // The number of its destination.
};

struct ARC_TABLE {
  struct State {
    std::uint32_t first_arc = 0;
    std::uint32_t arc_count : 31 = 0;
    std::uint32_t final : 1 = 0;
  };

  std::span<const TABLE_ARC> arcs_of(std::uint32_t state) const {
    return {arcs.data() + states[state].first_arc, states[state].arc_count};
  }

  std::vector<State> states;  // By number; the start state is number 0.
  std::vector<TABLE_ARC> arcs;
  // For the input on each side, upper first, made by the traversal when it first reads that side: by number,
  // whether each state is deterministic on that side, in that every arc of it consumes a symbol and no two
  // the same one. Empty until then, and when there was no memory for it.
  std::vector<std::uint8_t> deterministic_on[2];
};

// Collects a network's arcs as the reader gives them to their states, in the order of the states' lists.
// A table that cannot be had leaves the network without one.
class ArcTableBuilder {
 public:
  // The counts are those that the file declares, bounded by its size.
  ArcTableBuilder(std::size_t state_count, std::size_t arc_count);

  // A state's arcs come one after the other, once the state has begun.
  void begin_state(std::uint32_t state);
  void add_arc(TABLE_ARC arc);
  // Takes finality from the states, given by number, and gives the table to the network.
  void finish(NETWORK& net, std::span<STATE* const> states);

 private:
  std::unique_ptr<ARC_TABLE> table_;
  ARC_TABLE::State* state_ = nullptr;
};

// Of the standard form, and of the compacted one once decoded.
void free_arc_table(NETWORK& net);
void free_decoded_arcs(NETWORK& net);

}  // namespace fsm
