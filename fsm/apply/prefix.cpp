// The states that the symbols read so far may have led to are kept as a set, closed under the arcs that
// consume nothing; each symbol takes the set to the targets of the arcs that may consume it. When the set
// runs empty, no path reads the symbols. The set is bounded, and a network whose paths spread wider is taken
// to read anything, so that the answer costs at most a few hundred arcs for each symbol.

#include "fsm/apply/prefix.h"

#include <algorithm>
#include <array>

#include "fsm/apply/arc_access.h"
#include "fsm/apply/decoded_table.h"
#include "fsm/apply/fast_paths.h"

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

  // The number of the symbols read before the set ran empty, or all of them; not sure when a bound or a flag
  // diacritic stopped the reading. The set is then that of the states reached.
  std::size_t read(std::span<const LABEL_ID> symbols, bool& sure) {
    sure = false;
    now_->add(arcs_.start());
    if (!close(*now_)) return symbols.size();
    for (std::size_t read = 0; read < symbols.size(); ++read) {
      const LABEL_ID symbol = symbols[read];
      // A flag diacritic in the input is consumed by the arcs that test it, which are not told apart here.
      if (symbol != NO_LABEL && (symbol >= visible_.size() || visible_[symbol] != symbol))
        return symbols.size();
      next_->clear();
      for (const StateRef state : now_->items()) {
        const bool room = arcs_.visit_arcs(state, symbol, [&](LABEL_ID label, StateRef target) {
          const LABEL_ID wanted = visible_[label];
          return add_within_bound(*next_, wanted == symbol || wanted == OTHER, target);
        });
        if (!room) return symbols.size();
      }
      std::swap(now_, next_);
      if (now_->empty()) {
        sure = true;
        return read;
      }
      if (!close(*now_)) return symbols.size();
    }
    sure = true;
    return symbols.size();
  }

  bool symbols_after(std::span<const LABEL_ID> symbols, std::vector<LABEL_ID>& after) {
    bool sure = false;
    if (read(symbols, sure) < symbols.size()) return true;
    if (!sure) return false;
    for (const StateRef state : now_->items()) {
      arcs_.visit_arcs(state, OTHER, [&](LABEL_ID label, StateRef) {
        if (visible_[label] != EPSILON) after.push_back(visible_[label]);
        return true;
      });
    }
    return true;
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
  StateSet* now_ = &sets_[0];
  StateSet* next_ = &sets_[1];
};

// Gives `use` a reader of the context's network, or null for a network without a start; `unsure` when no
// reader serves it.
template <class Use, class Result>
Result with_reader(const APPLY_CONTEXT& context, Use use, Result unsure) {
  NETWORK& net = *context.network;
  const SideTable* input_side = select_lookup_tables(context.direction).input;
  if (!input_side || net.vector_heap) return unsure;
  const auto read = [&](auto arcs) {
    PrefixReader reader(arcs, *input_side);
    return use(&reader);
  };
  const MATCH_TABLE* classes = context.match_table;
  if (net.flags.has(NetFlag::compacted)) {
    if (const ARC_TABLE* decoded = fast_paths_enabled ? decoded_arc_table(net) : nullptr) {
      const TableArcs table(*decoded);
      return classes ? read(ReducedArcs(table, *classes)) : read(table);
    }
    return classes ? read(ReducedArcs(CompactedArcs(net), *classes)) : read(CompactedArcs(net));
  }
  if (!net.start_state) return use(static_cast<PrefixReader<TableArcs>*>(nullptr));
  if (net.arc_table) {
    const TableArcs table(*net.arc_table);
    return classes ? read(ReducedArcs(table, *classes)) : read(table);
  }
  return classes ? read(ReducedArcs(LinkedArcs(net), *classes)) : read(LinkedArcs(net));
}

}  // namespace

std::size_t readable_prefix_length(const APPLY_CONTEXT& context, std::span<const LABEL_ID> symbols) {
  bool sure = false;
  return with_reader(
      context, [&](auto* reader) { return reader ? reader->read(symbols, sure) : std::size_t{0}; },
      symbols.size());
}

bool symbols_after_prefix(const APPLY_CONTEXT& context, std::span<const LABEL_ID> symbols,
                          std::vector<LABEL_ID>& after) {
  return with_reader(
      context, [&](auto* reader) { return !reader || reader->symbols_after(symbols, after); }, false);
}

}  // namespace fsm
