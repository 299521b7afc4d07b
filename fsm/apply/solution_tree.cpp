#include "fsm/apply/solution_tree.h"

#include <utility>

#include "fsm/model/heaps.h"
#include "fsm/support/io.h"

namespace fsm {

bool solution_tree_child(LABEL_ID symbol, STATE*& node) {
  ARC* arc = node->arcs;
  while (arc && arc->label != symbol) arc = arc->next;
  if (!arc) {
    Owner<STATE, free_solution_subtree> child(ALLOC_STATE());
    arc = child ? ARC_ALLOC(symbol, nullptr) : nullptr;
    if (!arc) return false;
    arc->destination = child.release();
    push_arc(*node, *arc);
  }
  node = arc->destination;
  return true;
}

void free_solution_subtree(STATE* state) {
  if (!state) return;
  prune_solution_tree(*state);
  free_cell(heaps.states, state);
}

// Each child's arcs move up to the root before the child goes.
void prune_solution_tree(STATE& root) {
  root.flags.clear(StateFlag::final);
  while (ARC* arc = root.arcs) {
    root.arcs = arc->next;
    for (STATE& child = *arc->destination; child.arcs;)
      push_arc(root, *std::exchange(child.arcs, child.arcs->next));
    free_cell(heaps.states, arc->destination);
    free_cell(heaps.arcs, arc);
  }
}

bool print_solution_tree(const STATE& state, LAB_VECTOR& symbols, std::FILE* stream, bool escape) {
  const std::size_t given = symbols.length;
  walk_solution_tree(state, [&](const STATE& node, const ARC* arc, std::size_t depth) {
    if (arc && set_lab_vector_element(symbols, given + depth, arc->label) == 0) return false;
    if (state_is_dead_end(node))
      io_fprintf(stderr, "Error in solution tree: non final leaf state detected... ");
    if (!node.flags.has(StateFlag::final)) return true;
    for (const LABEL_ID symbol : symbols.items()) print_label(symbol, stream, escape);
    io_fprintf(stream, "\n");
    return false;
  });
  symbols.length = given;
  return !state_is_dead_end(state);
}

}  // namespace fsm
