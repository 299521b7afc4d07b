/*
 * Takes a network apart in stages: its states with their arcs or vectors, then its label sets and
 * vector heap, then its properties, tables and mapped file, and last the record. States go before
 * the vector heap because their arrays are cells of it. A separate path for dropping the heaps
 * wholesale walks the record cells and releases just what lies outside the heaps.
 */
#include "fsm/model/free_network.h"

#include <utility>

#include "fsm/lookup/match_table.h"
#include "fsm/lookup/parse_table.h"
#include "fsm/model/arc_table.h"
#include "fsm/model/arc_vectors.h"
#include "fsm/model/heaps.h"
#include "fsm/model/properties.h"
#include "fsm/support/io.h"
#include "platform/file.h"

namespace fsm {
namespace {

void free_states(NETWORK& net) {
  while (STATE* state = net.states) {
    // The list moves on before the state is freed, since the link lies in the state's own cell.
    net.states = state->next;
    if (state->flags.has(StateFlag::vector)) {
      free_arc_vector(net, state->arc_vector);
    } else if (!state->flags.has(StateFlag::lazy)) {
      free_arcs(state->arcs);
    }
    free_cell(heaps.states, state);
  }
}

// Does nothing to a record that is all zero. The mapped view goes here, with the record, so that no way of
// freeing a network, the library's reclaim included, can leave its file mapped.
void free_outside_heaps(NETWORK& net) {
  // The view is emptied before the call, so a failed unmapping is reported once and not tried
  // again.
  if (!net.mapped_view.empty() && !platform::unmap_file(std::exchange(net.mapped_view, {}))) {
    io_fprintf(stderr, "*** ERROR: unmap failure.\n");
  }
  free_props(net);
  free_arc_table(net);
  free_decoded_arcs(net);
  free_range_maps(net);
  for (const Side side : {Side::upper, Side::lower}) {
    free_parse_table(std::exchange(net.parse_tables[side], nullptr));
    free_match_table(std::exchange(net.match_tables[side], nullptr));
  }
}

}  // namespace

void FREE_NETWORK(NETWORK* net) {
  if (!net) return;
  if (net->flags.has(NetFlag::permanent)) {
    print_warning("Wrong file format: can't free the network...", "FREE_NETWORK");
    return;
  }
  // Has to come before free_states, which would otherwise free a shared tail once for every state
  // that reaches it. Afterwards the lists are empty.
  if (net->flags.has(NetFlag::shared_arcs)) free_shared_arcs(*net);
  if (!net->flags.has(NetFlag::transition_table)) {
    free_states(*net);
  } else if (free_transition_table_hook) {
    free_transition_table_hook(*net);
  } else {
    io_fprintf(
        stderr,
        "*** ERROR: network contains a transition tablewhich cannot be handled in this implementation.\n");
  }
  free_network_contents(net);
}

void free_network_contents(NETWORK* net) {
  for (ALPHABET* alph :
       {net->labels, net->sigma, net->compacted_labels, net->restored_label_set, net->flag_register}) {
    FREE_ALPH(alph);
  }
  FREE_HEAP(net->vector_heap);
  // The record is blanked after this and before its cell is freed, so that
  // free_all_network_contents does not release the same things again when it visits the cell.
  free_outside_heaps(*net);
  *net = {};
  free_cell(heaps.networks, net);
}

void free_shared_arcs(NETWORK& net) {
  ARC* taken = nullptr;
  // With lists A, B, C and D, B, C, the first state takes all three arcs. The second takes D and
  // stops at B, which is already marked.
  for (STATE* state = net.states; state; state = state->next) {
    if (state->flags.has(StateFlag::vector) || state->flags.has(StateFlag::lazy)) continue;
    // The label marks an arc as taken; the rest of its list went with it.
    for (ARC* arc = std::exchange(state->arcs, nullptr); arc && arc->label != DUMMY_SYMBOL;) {
      arc->label = DUMMY_SYMBOL;
      // The inner exchange makes this arc the head of the taken list, the outer one hangs the
      // former head behind it and yields the old successor to go on with.
      arc = std::exchange(arc->next, std::exchange(taken, arc));
    }
  }
  free_arcs(taken);
  net.flags.clear(NetFlag::shared_arcs);
  net.arc_count = 0;
}

void free_all_network_contents() {
  if (!heaps.networks) return;
  for (HEAP_BLOCK* block = heaps.networks->first_block.get(); block && block->cells;
       block = block->next.get()) {
    // The span covers the whole block, cells not in use included.
    const std::span cells(reinterpret_cast<NETWORK*>(block->cells.get()), heaps.networks->cells_per_block);
    std::ranges::for_each(cells, free_outside_heaps);
  }
}

}  // namespace fsm
