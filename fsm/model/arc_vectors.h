// Vectorizing a deterministic network gives each of its dense states, in place of a list of arcs, an array of
// destinations indexed by label.

#pragma once

#include "fsm/model/label_sets.h"

namespace fsm {

struct ARC_VECTOR {
  STATE** destinations = nullptr;  // As many as the network's vector width.
  // Lists, in arc order, of the labels that consume nothing on a side; null when there are none. A label that
  // is EPSILON on both sides is listed only for the upper.
  BySide<ALPHABET*> epsilon_labels;
  BySide<ALPHABET*> flag_labels;
};

// Vectorizes the states that have at least `threshold` arcs and returns their number. A compacted or already
// vectorized network is left alone; so is one that is not deterministic, with a warning.
std::size_t vectorize_net(NETWORK& net, std::size_t threshold);
// The threshold is the network's property VECTORIZE-N, or 1.
std::size_t vectorize_net_by_property(NETWORK& net);

// One more than the largest id in the network's full label set.
std::size_t vector_width(NETWORK& net);

// The network must have its vector heap. A final ALTCHAIN arc brings in the arcs and the finality of its
// destination. After a failure the state is as it was.
void make_vector_state(STATE& state, NETWORK& net, std::size_t width);
// Each arc stands for the whole class of its label. Does nothing without classes.
void make_vector_state_from_reduced(STATE& state, NETWORK& net, std::size_t width,
                                    const LABEL_CLASSES* classes);

void free_arc_vector(NETWORK& net, ARC_VECTOR* vector);

}  // namespace fsm
