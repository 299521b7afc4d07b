/*
 * Turns the arcs of a compacted network into an arc table by a breadth-first walk from the start
 * state. The list of states met serves as the queue, and a hash table gives each state name the
 * index it has in that list. The result, or the fact that there is none, is kept on the network,
 * so the walk is tried once.
 */
#include "fsm/apply/decoded_table.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "fsm/apply/arc_access.h"

namespace fsm {
namespace {

// The numbers of the states that the walk has met, by name: an open-addressed table, kept at most half full.
class StateNumbers {
 public:
  // Sizes are powers of two so that a mask can wrap the probe: room for 10 states gives 32 slots,
  // room for 3 gives the minimum of 16.
  explicit StateNumbers(std::size_t room) {
    grow(std::bit_ceil(std::max<std::size_t>(room * 2, kFewestSlots)));
  }

  // The state's number; `next` when the state is new, which then has it.
  std::uint32_t number(StateRef state, std::uint32_t next) {
    // With 16 slots, the table doubles once 8 are taken. An empty slot is thus left at all times,
    // which is what ends the probe below.
    if (count_ * 2 >= slots_.size()) grow(slots_.size() * 2);
    for (std::size_t at = home_of(state);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.number == kEmpty) {
        slot = {state, next};
        ++count_;
        return next;
      }
      if (slot.state == state) return slot.number;
    }
  }

 private:
  static constexpr std::size_t kFewestSlots = 16;
  // Marks an empty slot by its number and not its state, so a state named 0 can be stored.
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};

  struct Slot {
    StateRef state = 0;
    std::uint32_t number = kEmpty;
  };

  std::size_t home_of(StateRef state) const {
    constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    return static_cast<std::size_t>((state * kGoldenRatio) >> 32) & (slots_.size() - 1);
  }

  void grow(std::size_t size) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    // number() counts each entry again as it goes back in. The doubled table is at most a quarter
    // full then, so this does not grow it again.
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.number != kEmpty) number(slot.state, slot.number);
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// A label field and a destination of a byte each.
constexpr std::size_t kShortestArc = 2;

std::unique_ptr<ARC_TABLE> decode_arcs(const NETWORK& net) {
  const CompactedArcs arcs(net);
  // Also bounds the states: a block of 100 bytes allows 50 arcs, hence 51 states, the start and
  // one new target for each arc.
  const std::size_t most_arcs = net.arc_block.size() / kShortestArc;
  // The file's counts, which nobody has checked, are taken only for room.
  const std::size_t state_room = std::min(net.state_count, most_arcs + 1);
  auto table = std::make_unique<ARC_TABLE>();
  table->arcs.reserve(std::min(net.arc_count, most_arcs));
  table->states.reserve(state_room);
  std::vector<StateRef> states;
  states.reserve(state_room);
  StateNumbers numbers(state_room);
  states.push_back(arcs.start());
  numbers.number(arcs.start(), 0);
  // Goes by index, since the visit appends to `states` and may move its storage.
  for (std::size_t number = 0; number < states.size(); ++number) {
    ARC_TABLE::State& state = table->states.emplace_back();
    state.first_arc = static_cast<std::uint32_t>(table->arcs.size());
    state.final = arcs.is_final(states[number]) ? 1 : 0;
    const bool within = arcs.visit_arcs(states[number], OTHER, [&](LABEL_ID label, StateRef target) {
      if (table->arcs.size() == most_arcs) return false;
      const std::uint32_t next = static_cast<std::uint32_t>(states.size());
      const std::uint32_t known = numbers.number(target, next);
      // `next` has not been given out yet, so getting it back means that the target is new. With
      // three states known, a new target becomes 3 and an old one gives 0, 1 or 2.
      if (known == next) states.push_back(target);
      table->arcs.push_back({label, known});
      ++state.arc_count;
      return true;
    });
    if (!within) return nullptr;
  }
  return table;
}

}  // namespace

ARC_TABLE* decoded_arc_table(NETWORK& net) {
  if (net.decoded_arcs || net.arcs_undecodable) return net.decoded_arcs;
  try {
    net.decoded_arcs = decode_arcs(net).release();
  } catch (const std::bad_alloc&) {
  }
  // Remembers the failure too, so that later searches do not repeat the walk.
  net.arcs_undecodable = !net.decoded_arcs;
  return net.decoded_arcs;
}

}  // namespace fsm
