// Working out a network's labels and sigma. The results are null when memory runs out; those called new are
// binary vectors that the caller frees.

#pragma once

#include "fsm/model/network.h"

namespace fsm {

// When on, a sigma holds labels rather than their symbols.
inline constinit bool label_sigma_option = false;

// The network's sigma, made and stored when it has none.
ALPHABET* SIGMA(NETWORK& net);
// The network's labels, rebuilt as a list.
ALPHABET* labels_from_arcs(NETWORK& net);

// New alphabets of the symbols of the network's labels, without EPSILON.
ALPHABET* side_symbols(NETWORK& net, Side side);
ALPHABET* upper_symbols(NETWORK& net);
ALPHABET* lower_symbols(NETWORK& net);
// What a sigma made from the labels, or from the arcs, would be.
ALPHABET* sigma_from_labels(NETWORK& net);
ALPHABET* sigma_from_arcs(const NETWORK& net);
// A new alphabet of the symbols that sigma has and the labels lack.
ALPHABET* sigma_extras(NETWORK& net);

// Adds what the label contributes to a sigma.
ALPHABET* alph_add_label_symbols(ALPHABET* alph, LABEL_ID id);

// Brings labels, sigma and arity up to date with the arcs, keeping sigma's extras.
void update_net_labels_and_sigma(NETWORK& net);
void set_net_arity(NETWORK& net);

}  // namespace fsm
