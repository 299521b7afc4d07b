// What the traversal keeps while it searches.

#pragma once

#include <cstdint>

#include "fsm/model/label.h"
#include "fsm/support/vector.h"

namespace fsm {

// Names a state, in a way that only its network's arc access understands.
using StateRef = std::uintptr_t;

// An arc that may be taken.
struct Move {
  StateRef target;
  LABEL_ID label;
  bool consumes;  // Otherwise its input side is EPSILON, ALTCHAIN or a flag diacritic.
};

// A move that has been put off, and where the search stood at the time.
struct Choice {
  Move move;
  std::uint32_t depth;
  std::uint32_t input_position;
};

inline constexpr LABEL_ID kNoAttribute = NO_LABEL;

// A move of the current path.
struct Step {
  Move move;
  // How to undo a flag diacritic.
  LABEL_ID attribute = kNoAttribute;
  LABEL_ID old_value = 0;
};

struct SearchSpace {
  GrowingArray<Step> arc_stack{0};
  GrowingArray<Choice> agenda{0};
};

}  // namespace fsm
