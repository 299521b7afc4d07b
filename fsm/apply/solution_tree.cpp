/*
 * Grows, empties and prints tries whose paths spell output sequences. A caller adds a result by
 * stepping from the root one symbol at a time, so results with a common beginning share its nodes.
 * The nodes and arcs below the roots are drawn from two heaps shared by all trees, and one count
 * of the live cells in both decides when these can be dropped.
 */
#include "fsm/apply/solution_tree.h"

#include <utility>

#include "fsm/model/heaps.h"
#include "fsm/support/io.h"

namespace fsm {
namespace {

// As in the library's heaps.
constexpr std::size_t kTreeStatesPerBlock = 2048;
constexpr std::size_t kTreeArcsPerBlock = 2730;

template <class T>
T* make_tree_cell(HEAP*& heap, const char* heap_name, std::size_t cells_per_block, const char* routine) {
  // The heap is null before the first use and again after it was given back, so it is made here on
  // demand.
  if (!heap && !(heap = init_heap(heap_name, sizeof(T), cells_per_block))) return nullptr;
  T* cell = make_cell<T>(heap, routine);
  if (cell) ++heaps.tree_cells;
  return cell;
}

void free_tree_cell(HEAP* heap, void* cell) {
  free_cell(heap, cell);
  --heaps.tree_cells;
}

void free_tree_state(STATE* state) { free_tree_cell(heaps.tree_states, state); }

bool has_grown(const HEAP* heap) {
  return heap && HEAP_ITEMS(*heap, true) > static_cast<long>(heap->cells_per_block);
}

void give_back_idle_tree_heaps() {
  // The count covers states and arcs of every tree; while one is live, freeing the heaps would
  // leave that tree dangling.
  if (heaps.tree_cells > 0 || !(has_grown(heaps.tree_states) || has_grown(heaps.tree_arcs))) return;
  FREE_HEAP(std::exchange(heaps.tree_states, nullptr));
  FREE_HEAP(std::exchange(heaps.tree_arcs, nullptr));
}

}  // namespace

bool solution_tree_child(LABEL_ID symbol, STATE*& node) {
  ARC* arc = node->arcs;
  while (arc && arc->label != symbol) arc = arc->next;
  if (!arc) {
    // A tree grows as its arrays do, and goes with them after the run (context.h).
    note_growth();
    // Held by an owner until the arc exists, so that a failed arc allocation does not leak the
    // state.
    Owner<STATE, free_tree_state> child(
        make_tree_cell<STATE>(heaps.tree_states, "Solution tree states", kTreeStatesPerBlock, "ALLOC_STATE"));
    arc = child ? make_tree_cell<ARC>(heaps.tree_arcs, "Solution tree arcs", kTreeArcsPerBlock, "ARC_ALLOC")
                : nullptr;
    if (!arc) return false;
    *arc = {symbol, child.release()};
    push_arc(*node, *arc);
  }
  node = arc->destination;
  return true;
}

void free_solution_subtree(STATE* root) {
  if (!root) return;
  prune_solution_tree(*root);
  // The root came from the library's heap and was never counted in tree_cells, so free_tree_state
  // would be wrong here.
  free_cell(heaps.states, root);
}

// Each child's arcs move up to the root before the child goes.
void prune_solution_tree(STATE& root) {
  root.flags.clear(StateFlag::final);
  while (ARC* arc = root.arcs) {
    // Unlinked first, because the pushes below change the head of the root's list.
    root.arcs = arc->next;
    for (STATE& child = *arc->destination; child.arcs;)
      push_arc(root, *std::exchange(child.arcs, child.arcs->next));
    free_tree_state(arc->destination);
    free_tree_cell(heaps.tree_arcs, arc);
  }
  give_back_idle_tree_heaps();
}

bool print_solution_tree(const STATE& state, LAB_VECTOR& symbols, std::FILE* stream, bool escape) {
  const std::size_t given = symbols.length;
  walk_solution_tree(state, [&](const STATE& node, const ARC* arc, std::size_t depth) {
    // With 2 symbols given, an arc directly below the root fills slot 2, and its next sibling
    // overwrites that slot.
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
