/*
 * Allocates networks, states and arcs from the shared heaps, links them together and keeps the
 * counts and flags that describe them. Ordinary arcs form a chain that ends in null: push_arc adds
 * at the front, add_arc_to_current_state at the end, through a CurrentState that remembers the end
 * and the labels present. A lazy state gets its arcs from its owner when expand_lazy_state is
 * called.
 */
#include "fsm/model/network.h"

#include <utility>

#include "fsm/model/free_network.h"
#include "fsm/model/heaps.h"
#include "fsm/model/network_alphabets.h"

namespace fsm {

NETWORK* MAKE_NETWORK() {
  auto* net = make_cell<NETWORK>(heaps.networks, "MAKE_NETWORK");
  if (net) net->flags.set(NetFlag::label_sigma, label_sigma_option);
  return net;
}

NETWORK* make_empty_network() {
  OwnedNetwork net(MAKE_NETWORK());
  if (!net) return nullptr;
  net->start_state = make_state_in_network(*net);
  if (!net->start_state) return nullptr;
  for (const NetFlag flag : {NetFlag::deterministic, NetFlag::first_0002, NetFlag::first_0008,
                             NetFlag::epsilon_free, NetFlag::loop_free}) {
    net->flags.set(flag);
  }
  net->labels = MAKE_ALPH(0, AlphType::label_list);
  net->sigma = MAKE_ALPH(0, AlphType::binary_vector);
  return net.release();
}

STATE* ALLOC_STATE() { return make_cell<STATE>(heaps.states, "ALLOC_STATE"); }

STATE* make_state_in_network(NETWORK& net) {
  STATE* state = ALLOC_STATE();
  if (!state) return nullptr;
  // Holds while there are no arcs; add_arc_to_current_state clears it at the first repeated label
  // or EPSILON.
  state->flags.set(StateFlag::distinct_labels);
  state->next = std::exchange(net.states, state);
  ++net.state_count;
  return state;
}

ARC* ARC_ALLOC(LABEL_ID label, STATE* destination) {
  auto* arc = make_cell<ARC>(heaps.arcs, "ARC_ALLOC");
  if (arc) *arc = {label, destination};
  return arc;
}

// The destination is null until the caller sets it; the arc is counted but not yet linked to a
// state.
ARC* make_arc_counted(NETWORK& net, LABEL_ID label) {
  ARC* arc = ARC_ALLOC(label, nullptr);
  if (arc) ++net.arc_count;
  return arc;
}

void push_arc(STATE& state, ARC& arc) { arc.next = std::exchange(state.arcs, &arc); }

std::size_t count_state_arcs(const STATE& state) {
  if (state.flags.has(StateFlag::vector) || state.flags.has(StateFlag::lazy)) return 0;
  std::size_t count = 0;
  for (const ARC* arc = state.arcs; arc; arc = arc->next) ++count;
  return count;
}

void free_arcs(ARC* arcs) {
  while (arcs) free_cell(heaps.arcs, std::exchange(arcs, arcs->next));
}

void CurrentState::set(STATE& state) {
  // Unmarks just the labels on the former state's arcs instead of wiping the table, so those arcs
  // must still be there with their labels unchanged.
  for (const ARC* arc = state_ ? state_->arcs : nullptr; arc; arc = arc->next) labels_[arc->label] = false;
  state_ = &state;
  for (end_ = &state.arcs; *end_; end_ = &(*end_)->next) labels_[(*end_)->label] = true;
}

void add_arc_to_current_state(NETWORK& net, ARC& arc, CurrentState& current) {
  if (arc.label == EPSILON) net.flags.clear(NetFlag::epsilon_free);
  // One EPSILON arc is enough to end determinism; another label must already be on the state.
  if (arc.label == EPSILON || current.labels_[arc.label]) {
    current.state_->flags.clear(StateFlag::distinct_labels);
    net.flags.clear(NetFlag::deterministic);
    net.flags.clear(NetFlag::first_0008);
  }
  net.arity = std::max(net.arity, label_of(arc.label).arity());
  current.labels_[arc.label] = true;
  *std::exchange(current.end_, &arc.next) = &arc;
}

ARC* expand_lazy_state(STATE& state) {
  LazyStateOwner* const owner = state.owner;
  if (!owner) return nullptr;
  ARC* const arcs = owner->arcs_of(state);
  state.flags.set(StateFlag::final, owner->is_final(state));
  state.flags.clear(StateFlag::lazy);
  state.arcs = arcs;
  // Must follow the updates of both the final flag and the arcs, since the test reads them.
  if (state_is_dead_end(state)) ++owner->failure_count;
  return arcs;
}

bool state_is_dead_end(const STATE& state) { return !state.flags.has(StateFlag::final) && !state.arcs; }

}  // namespace fsm
