// A silent loop is a cycle in the graph of the arcs that consume nothing. One depth-first search over the
// states reached from the start finds one if there is any: a silent arc that leads back to a state whose
// silent successors are still being searched closes a cycle, and every cycle has such an arc.

#include "fsm/apply/path_filter.h"

#include <unordered_map>

#include "fsm/apply/arc_access.h"

namespace fsm {
namespace {

template <class Arcs>
class SilentLoopFinder {
 public:
  SilentLoopFinder(const Arcs& arcs, const SideTable& input_side) : arcs_(arcs), input_side_(input_side) {}

  bool may_loop() {
    if (!reach_all()) return true;
    for (const StateRef state : reached_) {
      if (colours_[state] == Colour::unseen && search_from(state)) return true;
    }
    return false;
  }

 private:
  enum class Colour : std::uint8_t { unseen, open, done };
  enum class Visit : std::uint8_t { enter, leave };

  // Returns false where the arcs cannot be read without changing the network.
  bool reach_all() {
    reached_.push_back(arcs_.start());
    colours_[arcs_.start()] = Colour::unseen;
    for (std::size_t next = 0; next < reached_.size(); ++next) {
      if (!readable(reached_[next])) return false;
      arcs_.visit_arcs(reached_[next], EPSILON, [&](LABEL_ID, StateRef target) {
        if (colours_.try_emplace(target, Colour::unseen).second) reached_.push_back(target);
        return true;
      });
    }
    return true;
  }

  bool readable(StateRef state) const {
    if constexpr (std::is_same_v<Arcs, LinkedArcs>) {
      return !Arcs::state_at(state).flags.has(StateFlag::lazy);
    }
    return true;
  }

  bool search_from(StateRef root) {
    std::vector<std::pair<StateRef, Visit>> stack{{root, Visit::enter}};
    while (!stack.empty()) {
      const auto [state, visit] = stack.back();
      stack.pop_back();
      Colour& colour = colours_[state];
      if (visit == Visit::leave) colour = Colour::done;
      if (visit == Visit::leave || colour != Colour::unseen) continue;
      colour = Colour::open;
      stack.emplace_back(state, Visit::leave);
      bool loops = false;
      arcs_.visit_arcs(state, EPSILON, [&](LABEL_ID label, StateRef target) {
        if (label >= input_side_.visible.size()) return !(loops = true);
        if (input_side_.visible[label] != EPSILON) return true;
        const Colour seen = colours_[target];
        if (seen == Colour::open) return !(loops = true);
        if (seen == Colour::unseen) stack.emplace_back(target, Visit::enter);
        return true;
      });
      if (loops) return true;
    }
    return false;
  }

  const Arcs& arcs_;
  const SideTable& input_side_;
  std::vector<StateRef> reached_;
  std::unordered_map<StateRef, Colour> colours_;
};

template <class Arcs>
bool may_loop(const Arcs& arcs, const SideTable& input_side) {
  return SilentLoopFinder<Arcs>(arcs, input_side).may_loop();
}

}  // namespace

bool input_may_loop_silently(NETWORK& net, APPLY_DIRECTION direction) {
  if (net.flags.has(NetFlag::reduced_label_set) || net.vector_heap) return true;
  const SideTable* input_side = select_lookup_tables(direction).input;
  if (!input_side) return true;
  try {
    if (net.flags.has(NetFlag::compacted)) return may_loop(CompactedArcs(net), *input_side);
    return !net.start_state || may_loop(LinkedArcs(net), *input_side);
  } catch (const std::bad_alloc&) {
    return true;
  }
}

LABEL_ID written_symbol(LABEL_ID label, APPLY_DIRECTION direction) {
  return lookup_table(output_side_of(direction)).visible[label];
}

}  // namespace fsm
