// The states that the symbols read so far may have led to are kept as a set, closed under the arcs that
// consume nothing; each symbol takes the set to the targets of the arcs that may consume it. When the set
// runs empty, no path reads the symbols. The set is bounded, and a network whose paths spread wider is taken
// to read anything, so that the answer costs at most a few hundred arcs for each symbol.

#include "fsm/apply/prefix.h"

#include <algorithm>
#include <array>

#include "fsm/apply/arc_access.h"

namespace fsm {
namespace {

constexpr std::size_t kMostStates = 64;

class StateSet {
 public:
  std::span<const StateRef> items() const { return {states_.data(), count_}; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == states_.size(); }
  void clear() { count_ = 0; }

  // Returns false, having added nothing, when the state is in the set already.
  bool add(StateRef state) {
    if (std::ranges::find(items(), state) != items().end()) return false;
    states_[count_++] = state;
    return true;
  }

 private:
  std::array<StateRef, kMostStates> states_;
  std::size_t count_ = 0;
};

template <class Arcs>
class PrefixReader {
 public:
  PrefixReader(Arcs arcs, const SideTable& input_side) : arcs_(arcs), visible_(input_side.visible) {}

  std::size_t readable_length(std::span<const LABEL_ID> symbols) {
    StateSet* now = &sets_[0];
    StateSet* next = &sets_[1];
    now->add(arcs_.start());
    if (!close(*now)) return symbols.size();
    for (std::size_t read = 0; read < symbols.size(); ++read) {
      const LABEL_ID symbol = symbols[read];
      // A flag diacritic in the input is consumed by the arcs that test it, which are not told apart here.
      if (symbol != NO_LABEL && (symbol >= visible_.size() || visible_[symbol] != symbol))
        return symbols.size();
      next->clear();
      for (const StateRef state : now->items()) {
        const bool room = arcs_.visit_arcs(state, symbol, [&](LABEL_ID label, StateRef target) {
          const LABEL_ID wanted = visible_[label];
          return add_within_bound(*next, wanted == symbol || wanted == OTHER, target);
        });
        if (!room) return symbols.size();
      }
      if (next->empty()) return read;
      if (!close(*next)) return symbols.size();
      std::swap(now, next);
    }
    return symbols.size();
  }

 private:
  // Adds the target of an arc that is taken; false when the set is full and the target is new.
  static bool add_within_bound(StateSet& set, bool taken, StateRef target) {
    if (!taken) return true;
    if (std::ranges::find(set.items(), target) != set.items().end()) return true;
    if (set.full()) return false;
    set.add(target);
    return true;
  }

  // Adds what the arcs that consume nothing lead to. Returns false when the set would grow past its bound.
  bool close(StateSet& set) {
    for (std::size_t i = 0; i < set.items().size(); ++i) {
      const bool room = arcs_.visit_arcs(set.items()[i], EPSILON, [&](LABEL_ID label, StateRef target) {
        return add_within_bound(set, visible_[label] == EPSILON, target);
      });
      if (!room) return false;
    }
    return true;
  }

  const Arcs arcs_;
  const std::vector<LABEL_ID>& visible_;
  std::array<StateSet, 2> sets_;
};

}  // namespace

std::size_t readable_prefix_length(const APPLY_CONTEXT& context, std::span<const LABEL_ID> symbols) {
  const NETWORK& net = *context.network;
  const SideTable* input_side = select_lookup_tables(context.direction).input;
  if (!input_side || net.vector_heap) return symbols.size();
  const auto read = [&](auto arcs) { return PrefixReader(arcs, *input_side).readable_length(symbols); };
  const MATCH_TABLE* classes = context.match_table;
  if (net.flags.has(NetFlag::compacted)) {
    return classes ? read(ReducedArcs(CompactedArcs(net), *classes)) : read(CompactedArcs(net));
  }
  if (!net.start_state) return 0;
  if (net.arc_table) {
    const TableArcs table(*net.arc_table);
    return classes ? read(ReducedArcs(table, *classes)) : read(table);
  }
  return classes ? read(ReducedArcs(LinkedArcs(net), *classes)) : read(LinkedArcs(net));
}

}  // namespace fsm
