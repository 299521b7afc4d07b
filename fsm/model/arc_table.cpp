/*
 * Builds the flat arc table in a fixed order: begin_state opens a state's run at the current end
 * of the shared array, add_arc extends that run, and finish trims the states, copies finality and
 * hands ownership to the network. Running out of memory on the way drops the table and turns the
 * later calls into no-ops.
 */
#include "fsm/model/arc_table.h"

#include <new>
#include <utility>

namespace fsm {

ArcTableBuilder::ArcTableBuilder(std::size_t state_count, std::size_t arc_count) {
  try {
    table_ = std::make_unique<ARC_TABLE>();
    table_->states.resize(state_count);
    table_->arcs.reserve(arc_count);
  } catch (const std::bad_alloc&) {
    table_.reset();
  }
}

void ArcTableBuilder::begin_state(std::uint32_t state) {
  // An unknown number leaves no open state, so add_arc drops what follows until the next valid
  // begin_state.
  state_ = table_ && state < table_->states.size() ? &table_->states[state] : nullptr;
  if (state_) state_->first_arc = static_cast<std::uint32_t>(table_->arcs.size());
}

void ArcTableBuilder::add_arc(TABLE_ARC arc) {
  if (!state_) return;
  try {
    table_->arcs.push_back(arc);
    ++state_->arc_count;
  } catch (const std::bad_alloc&) {
    table_.reset();
    state_ = nullptr;
  }
}

void ArcTableBuilder::finish(NETWORK& net, std::span<STATE* const> states) {
  if (!table_ || states.size() > table_->states.size()) return;
  table_->states.resize(states.size());
  for (std::size_t number = 0; number < states.size(); ++number) {
    table_->states[number].final = states[number]->flags.has(StateFlag::final) ? 1 : 0;
  }
  // The network's previous table must go first, or the assignment below would leak it.
  free_arc_table(net);
  net.arc_table = table_.release();
}

void free_arc_table(NETWORK& net) { delete std::exchange(net.arc_table, nullptr); }

void free_decoded_arcs(NETWORK& net) { delete std::exchange(net.decoded_arcs, nullptr); }

}  // namespace fsm
