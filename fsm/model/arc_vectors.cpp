/*
 * Turns the dense states of a deterministic network into arrays of destinations indexed by label.
 * The entry points check the network, count the states that reach the threshold, create the heap
 * whose cells are the arrays, and then build one vector per state through VectorBuilder. The
 * builder fills a vector of its own and touches the state only after everything has succeeded.
 * Heap and width are kept on the network, and the heap's presence is also what marks it as
 * vectorized and rules out a second pass.
 */
#include "fsm/model/arc_vectors.h"

#include <utility>

#include "fsm/model/arc_table.h"
#include "fsm/model/flag_diacritics.h"
#include "fsm/model/heaps.h"
#include "fsm/model/network_alphabets.h"
#include "fsm/support/io.h"

namespace fsm {
namespace {

constexpr std::size_t kArcVectorsPerBlock = 1638;

// Gathers a state's arcs into an arc vector, which it frees unless the state takes it.
class VectorBuilder {
 public:
  VectorBuilder(NETWORK& net, std::size_t width, const LABEL_CLASSES* classes)
      : net_(net), width_(width), classes_(classes) {}
  VectorBuilder(const VectorBuilder&) = delete;
  ~VectorBuilder() { free_arc_vector(net_, vector_); }  // NOLINT(bugprone-exception-escape)

  void vectorize(STATE& state) {
    if (state.flags.has(StateFlag::vector) || !allocate()) return;
    bool final = false;
    // A chain that comes round in a circle has nothing new to give after visiting every state.
    std::size_t links_left = net_.state_count + 1;
    // Finality accumulates along the chain, so a state that chains to a final one becomes final
    // too. With 3 states the loop makes at most 4 rounds.
    for (STATE* link = &state; link && links_left > 0; --links_left) {
      final = final || state_is_final(*link);
      link = link->flags.has(StateFlag::vector) ? add_vector(*link->arc_vector) : add_arcs(state_arcs(*link));
    }
    // Failures are only looked at after the walk. The state has not been written yet, and the
    // destructor takes back the partial vector.
    if (failed_) return;
    // With shared arcs another state's list may run through these same arcs, so freeing them here
    // would leave that list dangling.
    if (!net_.flags.has(NetFlag::shared_arcs)) free_arcs(state.arcs);
    // This flag is what makes free_states release the arc vector instead of a list of arcs.
    state.flags.set(StateFlag::vector);
    state.flags.set(StateFlag::final, final);
    state.arc_vector = std::exchange(vector_, nullptr);
  }

 private:
  bool allocate() {
    const char* routine = classes_ ? "make_vector_state_from_reduced" : "make_vector_state";
    vector_ = make_cell<ARC_VECTOR>(heaps.arc_vectors, routine);
    if (!vector_) return false;
    // If only this allocation fails, the vector stays in vector_ for the destructor, and
    // free_arc_vector skips the null array.
    vector_->destinations = static_cast<STATE**>(cell_alloc(net_.vector_heap));
    if (!vector_->destinations) {
      out_of_memory_error(routine);
      return false;
    }
    // A null entry means that there is no arc, and add_arc reads the old entry to tell a new label
    // from a repeated one, so the array has to start out null.
    std::fill_n(vector_->destinations, width_, nullptr);
    return true;
  }

  // Returns the state that the list chains on to, if any.
  STATE* add_arcs(const ARC* arcs) {
    for (const ARC* arc = arcs; arc; arc = arc->next) {
      // With classes, one arc fills an entry for each member of its label's class: a class of
      // labels 5 and 9 puts the same destination at 5 and at 9. A label without members stands for
      // itself.
      const ALPHABET* members = classes_ ? classes_->members(arc->label) : nullptr;
      const auto labels = members ? std::span<const LABEL_ID>(members->entries()) : std::span(&arc->label, 1);
      for (const LABEL_ID& label : labels) {
        // An ALTCHAIN may chain on only as the last label of the last arc. Comparing addresses
        // rather than ids tests the position in the class, not the value. Anywhere else it is
        // reported and skipped.
        if (label != ALTCHAIN) {
          add_arc(label, arc->destination);
        } else if (!arc->next && &label == &labels.back()) {
          return arc->destination;
        } else {
          io_printf("***%s Nonfinal ALTCHAIN arc\n", classes_ ? "make_vector_state_from_reduced():" : "");
        }
      }
    }
    return nullptr;
  }

  // A vector state has already taken in its own chain.
  STATE* add_vector(const ARC_VECTOR& other) {
    // Where both have a destination, the chained vector's replaces the one gathered so far, just
    // as a later arc replaces an earlier one in add_arc.
    for (std::size_t id = 0; id < width_; ++id) {
      if (other.destinations[id]) vector_->destinations[id] = other.destinations[id];
    }
    for (const Side side : {Side::upper, Side::lower}) {
      append(vector_->epsilon_labels[side], other.epsilon_labels[side]);
      append(vector_->flag_labels[side], other.flag_labels[side]);
    }
    return nullptr;
  }

  void add_arc(LABEL_ID label, STATE* destination) {
    // Failure sticks, so the remaining arcs are passed over. With a width of 10, labels 0 to 9
    // fit, and label 10 fails the vector instead of writing past the array.
    failed_ = failed_ || label >= width_;
    // A label seen before gets the new destination but is not entered in the lists below a second
    // time.
    if (failed_ || std::exchange(vector_->destinations[label], destination)) return;

    // A list of one, so that append can take a single label and a whole list alike.
    const ALPHABET only_label{AlphType::label_list, 1, 1, &label};
    if (upper_id(label) == EPSILON || lower_id(label) == EPSILON) {
      append(vector_->epsilon_labels[upper_id(label) == EPSILON ? Side::upper : Side::lower], &only_label);
    }
    // Unlike the epsilons above, a label with a flag diacritic on both sides goes on both lists.
    for (const Side side : {Side::upper, Side::lower}) {
      if (is_flag_symbol(side_id(label, side))) append(vector_->flag_labels[side], &only_label);
    }
  }

  void append(ALPHABET*& list, const ALPHABET* labels) {
    if (!labels) return;
    ALPHABET* longer = append_alph_items(labels, list);
    // On failure the old list stays in place, still owned by the vector and freed with it.
    if (longer) list = longer;
    failed_ = failed_ || !longer;
  }

  NETWORK& net_;
  const std::size_t width_;
  const LABEL_CLASSES* const classes_;
  ARC_VECTOR* vector_ = nullptr;
  bool failed_ = false;
};

bool can_vectorize(const NETWORK& net) {
  if (net.vector_heap || net.flags.has(NetFlag::compacted)) return false;
  if (net.flags.has(NetFlag::deterministic)) return true;
  print_warning("Can't vectorize a non-deterministic network.\n", "vectorize_net");
  return false;
}

// A threshold of 0 also takes in states without any arcs.
bool is_dense(const STATE& state, std::size_t threshold) {
  return !state.flags.has(StateFlag::vector) && !state.flags.has(StateFlag::lazy) &&
         count_state_arcs(state) >= threshold;
}

std::size_t count_dense_states(const NETWORK& net, std::size_t threshold) {
  std::size_t count = 0;
  for (const STATE* state = net.states; state; state = state->next) count += is_dense(*state, threshold);
  return count;
}

std::size_t vectorize_dense_states(NETWORK& net, std::size_t threshold, std::size_t cells_per_block) {
  const std::size_t expected = count_dense_states(net, threshold);
  if (expected == 0) return 0;
  const std::unique_ptr classes = make_label_classes(&net);
  // Reduced labels stand for whole classes. Without the classes the vectors would lack the other
  // members, so the network is left as it is.
  if (!classes && net.flags.has(NetFlag::reduced_label_set)) return 0;
  if (!heaps.arc_vectors)
    heaps.arc_vectors = init_heap("Arc vectors", sizeof(ARC_VECTOR), kArcVectorsPerBlock);
  // The width has to be worked out before the heap is set: once there is a heap, vector_width just
  // returns the stored width.
  const std::size_t width = vector_width(net);
  net.vector_heap = init_heap("Net arc vectors", width * sizeof(void*), cells_per_block);
  if (!net.vector_heap) return 0;
  net.vector_width = width;
  free_arc_table(net);  // It would go on showing the old arcs.

  std::size_t count = 0;
  for (STATE* state = net.states; state; state = state->next) {
    if (!is_dense(*state, threshold)) continue;
    if (classes) {
      make_vector_state_from_reduced(*state, net, width, classes.get());
    } else {
      make_vector_state(*state, net, width);
    }
    ++count;
  }
  if (count != expected) print_and_exit(" *** ERROR ***\ncounting error in vectorization of dense states");
  return count;
}

}  // namespace

std::size_t vectorize_net(NETWORK& net, std::size_t threshold) {
  // The heap's block is sized to the exact number of dense states, so one block has room for all
  // their arrays.
  return can_vectorize(net) ? vectorize_dense_states(net, threshold, count_dense_states(net, threshold)) : 0;
}

std::size_t vectorize_net_by_property(NETWORK& net) {
  constexpr std::size_t kBlocks = 8;
  if (!can_vectorize(net)) return 0;
  const OBJECT* property = get_prop(net, kVectorizeName);
  // A negative property becomes 0 here. Converted to an unsigned threshold as it is, -5 would be a
  // huge number that no state reaches.
  const int threshold =
      property && property->kind == ObjectKind::integer ? std::max(property->number(), 0) : 1;
  // The division rounds down and the 1 makes up for it: 100 states give 13 arrays per block, so
  // eight blocks hold 104, enough even if every state is dense.
  const std::size_t count = vectorize_dense_states(net, threshold, net.state_count / kBlocks + 1);
  if (count > 0) net.flags.clear(NetFlag::second_0080);
  return count;
}

std::size_t vector_width(NETWORK& net) {
  if (net.vector_heap) return net.vector_width;
  std::unique_ptr<LABEL_CLASSES> classes;
  const OwnedAlphabet full(expand_reduced_labels(&net, classes));
  // Falls back from the expanded label set to the network's own, and then to one gathered from the
  // arcs.
  const ALPHABET* labels = full ? full.get() : net.labels ? net.labels : labels_from_arcs(net);
  std::size_t width = labels && !labels->is_list() ? labels->length : 0;
  // Labels 3 and 7 give a width of 8, so that 7 is still a valid index.
  for_each_member(labels, [&](LABEL_ID id) { width = std::max<std::size_t>(width, id + 1); });
  // An empty label set still gets a width of 1, which keeps the heap's cell size above zero.
  return std::max<std::size_t>(width, 1);
}

void make_vector_state(STATE& state, NETWORK& net, std::size_t width) {
  VectorBuilder(net, width, nullptr).vectorize(state);
}

void make_vector_state_from_reduced(STATE& state, NETWORK& net, std::size_t width,
                                    const LABEL_CLASSES* classes) {
  if (classes) VectorBuilder(net, width, classes).vectorize(state);
}

void free_arc_vector(NETWORK& net, ARC_VECTOR* vector) {
  if (!vector) return;
  // The array goes back to the network's own heap and the vector to the common one, so this has to
  // run while the network's heap still exists.
  if (vector->destinations) free_cell(net.vector_heap, vector->destinations);
  for (const Side side : {Side::upper, Side::lower}) {
    FREE_ALPH(vector->epsilon_labels[side]);
    FREE_ALPH(vector->flag_labels[side]);
  }
  free_cell(heaps.arc_vectors, vector);
}

}  // namespace fsm
