// Networks, states and arcs. They are cells of the library's heaps; every maker returns null on failure.

#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "fsm/model/alphabet.h"
#include "fsm/support/flag_set.h"

namespace fsm {

struct ARC_TABLE;
struct ARC_VECTOR;
struct MATCH_TABLE;
struct PARSE_TABLE;
struct PROP;
struct RANGE_MAP;
struct STATE;

struct ARC {
  LABEL_ID label = NO_LABEL;
  STATE* destination = nullptr;
  ARC* next = nullptr;
};

// Supplies the arcs and the finality of lazy states when they are first needed. It keeps owning those arcs,
// and their labels must be in the label table before a traversal begins.
class LazyStateOwner {
 public:
  virtual ARC* arcs_of(STATE& state) = 0;
  virtual bool is_final(STATE& state) = 0;

  int failure_count = 0;  // States that turned out to lead nowhere.

 protected:
  ~LazyStateOwner() = default;
};

enum class StateFlag : std::uint16_t {
  in_use = 0x0001,
  final = 0x0002,
  distinct_labels = 0x0004,
  vector = 0x0008,
  lazy = 0x4000,
};

struct STATE {
  FlagSet<StateFlag> flags{StateFlag::in_use};
  union {
    ARC* arcs = nullptr;
    ARC_VECTOR* arc_vector;  // Of a vector state.
    LazyStateOwner* owner;   // Of a lazy state.
  };
  STATE* next = nullptr;
};

// The two 16-bit flag words of a network, the second above the first. Those named only by their place are
// carried over from a file and mean nothing to this library.
enum class NetFlag : std::uint32_t {
  deterministic = 0x0001,
  first_0002 = 0x0002,
  first_0004 = 0x0004,
  first_0008 = 0x0008,  // Goes when `deterministic` does.
  epsilon_free = 0x0010,
  loop_free = 0x0040,
  label_sigma = 0x0080,
  numbered_states = 0x0200,  // Compacted: each state begins with a number.
  shared_arcs = 0x0400,      // States share the tails of their arc lists.
  first_1000 = 0x1000,
  start_is_final = 0x2000,
  transition_table = 0x4000,
  compacted = 0x8000,

  second_0001 = 0x0001 << 16,
  second_0002 = 0x0002 << 16,
  upper_flags = 0x0008 << 16,
  lower_flags = 0x0010 << 16,
  left_bimachine = 0x0020 << 16,
  right_bimachine = 0x0040 << 16,
  second_0080 = 0x0080 << 16,
  reduced_label_set = 0x0100 << 16,
  permanent = 0x0200 << 16,  // May not be freed.
  composite = 0x0400 << 16,
  second_0800 = 0x0800 << 16,
};

constexpr NetFlag flags_on(Side side) {
  return side == Side::upper ? NetFlag::upper_flags : NetFlag::lower_flags;
}

// Something that each side of a network has one of.
template <class T>
struct BySide {
  T& operator[](Side side) { return side == Side::upper ? upper : lower; }
  const T& operator[](Side side) const { return side == Side::upper ? upper : lower; }

  T upper{};
  T lower{};
};

// Owns everything it points to, except its halves.
struct NETWORK {
  std::size_t state_count = 0;  // First, because a freed cell's first word holds the free list.
  std::size_t arc_count = 0;
  FlagSet<NetFlag> flags;
  std::size_t arity = 1;

  ALPHABET* labels = nullptr;  // Those on the arcs, without EPSILON.
  ALPHABET* sigma = nullptr;
  PROP* properties = nullptr;
  std::array<NETWORK*, 2>* halves = nullptr;

  STATE* start_state = nullptr;
  STATE* states = nullptr;
  // The same arcs, for reading; made by the reader of the standard form. Whatever changes the arcs must drop
  // it (free_arc_table), since the traversal reads the table and not the states whenever there is one.
  ARC_TABLE* arc_table = nullptr;

  // A compacted network has these in place of states.
  std::span<const std::uint8_t> mapped_view;
  std::span<const std::uint8_t> arc_block;  // Within the view.
  std::size_t start_offset = 0;
  ALPHABET* compacted_labels = nullptr;  // The list that its arcs index.
  // The same arcs decoded, made by the search (fsm/apply/decoded_table.h); or none, for good, when refused.
  ARC_TABLE* decoded_arcs = nullptr;
  bool arcs_undecodable = false;

  // Made on demand.
  ALPHABET* restored_label_set = nullptr;
  ALPHABET* flag_register = nullptr;
  HEAP* vector_heap = nullptr;
  std::size_t vector_width = 0;
  BySide<PARSE_TABLE*> parse_tables;
  BySide<RANGE_MAP*> range_maps;  // The two may be one.
  BySide<MATCH_TABLE*> match_tables;
};

NETWORK* MAKE_NETWORK();
// One state, which is not final.
NETWORK* make_empty_network();

STATE* ALLOC_STATE();
STATE* make_state_in_network(NETWORK& net);

ARC* ARC_ALLOC(LABEL_ID label, STATE* destination);
ARC* make_arc_counted(NETWORK& net, LABEL_ID label);
void push_arc(STATE& state, ARC& arc);
std::size_t count_state_arcs(const STATE& state);
// Gives a list of arcs back to their heap.
void free_arcs(ARC* arcs);

// The state that is being given its arcs, with what it takes to append one in constant time.
class CurrentState {
 public:
  void set(STATE& state);

 private:
  friend void add_arc_to_current_state(NETWORK& net, ARC& arc, CurrentState& current);

  STATE* state_ = nullptr;
  ARC** end_ = nullptr;
  std::bitset<NO_LABEL> labels_;
};

// Appends the arc and takes from the state and the network the flags that it makes untrue.
void add_arc_to_current_state(NETWORK& net, ARC& arc, CurrentState& current);

// The arc list of a state that is not a vector state. A lazy state is expanded first.
ARC* expand_lazy_state(STATE& state);
inline ARC* state_arcs(STATE& state) {
  return state.flags.has(StateFlag::lazy) ? expand_lazy_state(state) : state.arcs;
}
inline bool state_is_final(STATE& state) {
  if (state.flags.has(StateFlag::lazy)) expand_lazy_state(state);
  return state.flags.has(StateFlag::final);
}
bool state_is_dead_end(const STATE& state);

}  // namespace fsm
