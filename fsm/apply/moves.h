// What the traversal keeps while it searches.

#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "fsm/model/label.h"
#include "fsm/support/vector.h"

namespace fsm {

// Names a state, in a way that only its network's arc access understands.
using StateRef = std::uintptr_t;

enum class MoveKind : std::uint8_t {
  consuming,
  silent,  // The input side is EPSILON or ALTCHAIN.
  flag,    // It is a flag diacritic.
};

// An arc that may be taken.
struct Move {
  StateRef target = 0;
  LABEL_ID label = NO_LABEL;
  MoveKind kind = MoveKind::consuming;
  bool target_is_not_simple = false;  // It has too many arcs, or silent ones, to be read directly.
  // Once a flag diacritic has been crossed: how to undo it.
  LABEL_ID attribute = NO_LABEL;
  LABEL_ID old_value = 0;
};

// The moves that a state allows on a symbol, in arc order.
struct Moves {
  Move first;  // Its label is NO_LABEL when there are none.
  std::span<const Move> others;
};

// A move that has been put off, and where the search stood at the time.
struct Choice {
  Move move;
  std::uint32_t depth;
  std::uint32_t input_position;
};

// Remembers which moves a state allows on a symbol, so that a long list of arcs is not scanned again for the
// same one. It has a fixed size: each pair has one place, and takes it from whichever pair was there.
class MoveCache {
 public:
  bool has_room() const { return !places_.empty(); }

  // Comes before the other calls, and is the only one that allocates.
  void make_room(std::size_t arc_count) {
    const std::size_t size = std::bit_ceil(std::clamp(arc_count, kFewestPlaces, kMostPlaces));
    others_.reserve(size);
    places_.resize(size);
    mask_ = size - 1;
  }

  // The pairs that it remembers name their states as one arc access does (fsm/apply/arc_access.h). A search
  // that names them otherwise, as one of the same network with the fast paths off does, begins it empty.
  void name_states_as(const void* names) {
    if (names == names_) return;
    std::ranges::fill(places_, Place());
    others_.clear();
    names_ = names;
  }

  // Returns whether the pair is known. The other moves are valid until the next call of remember.
  bool find(StateRef state, LABEL_ID symbol, Moves& moves) const {
    const Place& place = places_[index_of(state, symbol)];
    if (place.state != state || place.symbol != symbol) return false;
    moves = {place.first, {others_.data() + place.others_start, place.other_count}};
    return true;
  }

  void remember(StateRef state, LABEL_ID symbol, const Moves& moves) {
    if (moves.others.size() > kFewestPlaces) return;
    if (others_.size() + moves.others.size() > places_.size()) {
      std::ranges::fill(places_, Place());
      others_.clear();
    }
    places_[index_of(state, symbol)] = {state, symbol, static_cast<std::uint16_t>(moves.others.size()),
                                        static_cast<std::uint32_t>(others_.size()), moves.first};
    others_.insert(others_.end(), moves.others.begin(), moves.others.end());
  }

 private:
  static constexpr std::size_t kFewestPlaces = 1 << 11;
  static constexpr std::size_t kMostPlaces = 1 << 15;

  struct alignas(32) Place {
    StateRef state = ~StateRef{0};  // No state has this name.
    LABEL_ID symbol = 0;
    std::uint16_t other_count = 0;
    std::uint32_t others_start = 0;
    Move first;
  };

  // The symbols of one state lie side by side.
  std::size_t index_of(StateRef state, LABEL_ID symbol) const {
    constexpr int kHashShift = 40;
    constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    return static_cast<std::size_t>((state * kGoldenRatio >> kHashShift) + symbol) & mask_;
  }

  std::vector<Place> places_;
  std::vector<Move> others_;
  std::size_t mask_ = 0;
  const void* names_ = nullptr;
};

struct SearchSpace {
  GrowingArray<Move> arc_stack{0};  // The current path.
  GrowingArray<Choice> agenda{0};
  GrowingArray<Move> found{0};
  MoveCache cache;
};

}  // namespace fsm
