// A solution tree holds each distinct output once: a trie of states and arcs in which a final state ends a
// result. A state's newest arc comes first. The tree is as deep as a result is long, so nothing here
// recurses.
//
// The root is a state of the library's heap, made by ALLOC_STATE; what lies below it comes from two heaps of
// the trees' own. When a prune leaves no tree holding anything and those heaps have grown beyond their first
// blocks, they go back to the system, and are made again at the next use.

#pragma once

#include <vector>

#include "fsm/model/label_vector.h"
#include "fsm/model/network.h"

namespace fsm {

// Moves to the child for a symbol, making it if need be. Returns false when out of memory.
bool solution_tree_child(LABEL_ID symbol, STATE*& node);

// Frees a root and all below it. Null is ignored.
void free_solution_subtree(STATE* root);
// Leaves the root without arcs and not final.
void prune_solution_tree(STATE& root);

// Calls visit(state, arc, depth) depth first and in arc order, with the arc that leads to the state (null for
// the root) and the number of arcs above that one. Goes below a state only when the call returns true.
template <class Visit>
void walk_solution_tree(const STATE& root, Visit visit) {
  if (!visit(root, static_cast<const ARC*>(nullptr), std::size_t{0})) return;
  for (std::vector<const ARC*> next_arcs{root.arcs}; !next_arcs.empty();) {
    const ARC* arc = next_arcs.back();
    if (!arc) {
      next_arcs.pop_back();
      continue;
    }
    next_arcs.back() = arc->next;
    if (visit(*arc->destination, arc, next_arcs.size() - 1)) next_arcs.push_back(arc->destination->arcs);
  }
}

// Prints a line for each result, after the symbols given, and does not go below a final state. Returns false
// when the state is itself a leaf that ends no result; any such leaf is reported on stderr.
bool print_solution_tree(const STATE& state, LAB_VECTOR& symbols, std::FILE* stream, bool escape);

}  // namespace fsm
