/*
 * Derives a network's labels, sigma and arity from its arcs or from the label list it already has.
 * One walk yields the label ids on the arcs, another turns an id into its sigma entries, and both
 * feed a bit vector in which repeats collapse. An update saves sigma's extra symbols, rebuilds the
 * labels, and then makes sigma and arity from those. The conversion to a list works in place, so
 * even a call that returns a new alphabet can change the form of net.labels.
 */
#include "fsm/model/network_alphabets.h"

#include <utility>

#include "fsm/model/arc_vectors.h"

namespace fsm {
namespace {

// Lazy states are passed over, since their union member holds an owner and not arcs. The same
// label may be visited many times.
template <class Visit>
void for_each_arc_label(const NETWORK& net, Visit visit) {
  for_each_member(net.compacted_labels, visit);
  for (STATE* state = net.states; state; state = state->next) {
    if (state->flags.has(StateFlag::vector)) {
      for (std::size_t id = 0; id < net.vector_width; ++id) {
        if (state->arc_vector->destinations[id]) visit(static_cast<LABEL_ID>(id));
      }
    } else if (!state->flags.has(StateFlag::lazy)) {
      for (const ARC* arc = state->arcs; arc; arc = arc->next) visit(arc->label);
    }
  }
}

// A new vector of the ids that `gather` hands to the function it is given.
template <class Gather>
ALPHABET* collect(std::size_t length, Gather gather) {
  OwnedAlphabet alph(MAKE_ALPH(length, AlphType::binary_vector));
  // A failed addition drops the vector; the remaining ids are then ignored and the result is null.
  gather([&](LABEL_ID id) {
    if (alph && !alph_add_label(alph.get(), id)) alph.reset();
  });
  return alph.release();
}

template <class Visit>
void for_each_sigma_entry(LABEL_ID id, Visit visit) {
  if (id == NO_LABEL) return;
  if (label_sigma_option) {
    visit(id);
  } else {
    for_each_side_symbol(id, Side::both, visit);
  }
}

}  // namespace

ALPHABET* SIGMA(NETWORK& net) {
  if (net.sigma) return net.sigma;
  if (!net.labels) print_warning("NET_labels unspecified", "SIGMA");
  return net.sigma = net.labels ? sigma_from_labels(net) : sigma_from_arcs(net);
}

ALPHABET* labels_from_arcs(NETWORK& net) {
  OwnedAlphabet labels(collect(0, [&](auto add) { for_each_arc_label(net, add); }));
  if (!BINARY_TO_LABEL(labels.get())) return nullptr;
  if (!net.labels) return net.labels = labels.release();
  // The contents are swapped and not the pointers, so net.labels keeps its address and the old
  // entries go with the temporary.
  std::swap(*net.labels, *labels);
  return net.labels;
}

ALPHABET* side_symbols(NETWORK& net, Side side) {
  BINARY_TO_LABEL(net.labels);
  return collect(0, [&](auto add) {
    for_each_member(net.labels, [&](LABEL_ID id) { for_each_side_symbol(id, side, add); });
  });
}

ALPHABET* upper_symbols(NETWORK& net) { return side_symbols(net, Side::upper); }

ALPHABET* lower_symbols(NETWORK& net) { return side_symbols(net, Side::lower); }

ALPHABET* sigma_from_labels(NETWORK& net) {
  if (!label_sigma_option || !BINARY_TO_LABEL(net.labels)) return side_symbols(net, Side::both);
  return LABELS_TO_ALPH(net.labels->entries());
}

ALPHABET* sigma_from_arcs(const NETWORK& net) {
  return collect(label_count(), [&](auto add) {
    for_each_arc_label(net, [&](LABEL_ID id) { for_each_sigma_entry(id, add); });
  });
}

ALPHABET* sigma_extras(NETWORK& net) {
  const OwnedAlphabet used(sigma_from_labels(net));
  return used && SIGMA(net) ? alph_difference(net.sigma, used.get()) : nullptr;
}

ALPHABET* alph_add_label_symbols(ALPHABET* alph, LABEL_ID id) {
  for_each_sigma_entry(id, [&](LABEL_ID entry) { alph = alph_add_label(alph, entry); });
  return alph;
}

void update_net_labels_and_sigma(NETWORK& net) {
  if ((net.labels == nullptr) != (net.sigma == nullptr)) {
    programming_error("update_net_labels_and_sigma",
                      "labels and sigma must be either both NULL or both non-NULL");
  }
  // Must come before labels_from_arcs, since the old labels tell which symbols are extras. With
  // sigma {a, b, c}, old labels {a, b} and arcs that now bear a and d, the extra is c and the new
  // sigma {a, c, d}.
  const OwnedAlphabet extras(net.sigma ? sigma_extras(net) : nullptr);
  if (!labels_from_arcs(net)) return;
  const OwnedAlphabet used(sigma_from_labels(net));
  if (ALPHABET* sigma = used ? alph_union_copy(used.get(), extras.get()) : nullptr) {
    FREE_ALPH(std::exchange(net.sigma, sigma));
  }
  set_net_arity(net);
  // set_net_arity takes the longest tuple, so a three-part label gives 3 there and 2 here.
  net.arity = std::min<std::size_t>(net.arity, 2);
}

void set_net_arity(NETWORK& net) {
  net.arity = 1;
  for_each_member(net.labels, [&](LABEL_ID id) { net.arity = std::max(net.arity, label_of(id).arity()); });
}

}  // namespace fsm
