// How the traversal sees each form of network. An arc access has
//
//   const void* names();  // Alike for two accesses that name states alike.
//   StateRef start();
//   bool is_final(StateRef state);
//   bool visit_arcs(StateRef state, LABEL_ID symbol, Visit visit);
//
// The last calls visit(label, target) in arc order, for at least those arcs that could be taken when `symbol`
// is next in the input. It stops when a call returns false, and then returns false itself.

#pragma once

#include "fsm/apply/moves.h"
#include "fsm/lookup/match_table.h"
#include "fsm/model/arc_table.h"
#include "fsm/model/arc_vectors.h"
#include "fsm/reader/values.h"

namespace fsm {

class LinkedArcs {
 public:
  explicit LinkedArcs(const NETWORK& net) : start_(net.start_state) {}

  static STATE& state_at(StateRef state) { return *reinterpret_cast<STATE*>(state); }
  static StateRef ref_to(const STATE* state) { return reinterpret_cast<StateRef>(state); }

  const void* names() const { return start_; }
  StateRef start() const { return ref_to(start_); }
  bool is_final(StateRef state) const { return state_is_final(state_at(state)); }

  template <class Visit>
  bool visit_arcs(StateRef state, LABEL_ID, Visit visit) const {
    for (const ARC* arc = state_arcs(state_at(state)); arc; arc = arc->next) {
      if (!visit(arc->label, ref_to(arc->destination))) return false;
    }
    return true;
  }

 private:
  const STATE* start_;
};

// Reads the arc table that the reader made of a network in the standard form. States are their numbers.
class TableArcs {
 public:
  explicit TableArcs(const ARC_TABLE& table) : table_(table) {}

  const void* names() const { return &table_; }
  StateRef start() const { return 0; }
  bool is_final(StateRef state) const { return table_.states[state].final != 0; }

  template <class Visit>
  bool visit_arcs(StateRef state, LABEL_ID, Visit visit) const {
    for (const TABLE_ARC& arc : table_.arcs_of(static_cast<std::uint32_t>(state))) {
      if (!visit(arc.label, arc.target)) return false;
    }
    return true;
  }

 private:
  const ARC_TABLE& table_;
};

// Walks the mapped bytes of the file (docs/file-formats.md), which nobody has checked: an arc that runs out
// of the block, or points out of it, ends its state. A state's finality comes with the arc that leads to it,
// so a reference is an offset with that bit below it.
class CompactedArcs {
 public:
  explicit CompactedArcs(const NETWORK& net)
      : block_(net.arc_block),
        labels_(net.compacted_labels->entries()),
        start_(ref_to(net.start_offset, net.flags.has(NetFlag::start_is_final))),
        numbered_(net.flags.has(NetFlag::numbered_states)) {}

  const void* names() const { return block_.data(); }
  StateRef start() const { return start_; }
  bool is_final(StateRef state) const { return (state & 1) != 0; }

  template <class Visit>
  bool visit_arcs(StateRef state, LABEL_ID, Visit visit) const {
    std::size_t at = state >> 1;
    if (std::uint32_t number = 0; numbered_) read_groups(at, kMoreBytes, number);
    for (std::uint8_t first = 0; (first & kLastOfState) == 0 && at < block_.size();) {
      first = block_[at++];
      std::uint32_t index = first & kFirstIndexBits;
      std::uint32_t offset = 0;
      if (!read_groups(at, first, index) || !read_groups(at, kMoreBytes, offset)) break;
      index &= kIndexMask;
      if (index >= labels_.size() || offset > block_.size()) break;
      if (!visit(labels_[index], ref_to(offset, (first & kDestinationIsFinal) != 0))) return false;
    }
    return true;
  }

 private:
  // The first byte of an arc.
  static constexpr std::uint8_t kDestinationIsFinal = 0x40;
  static constexpr std::uint8_t kLastOfState = 0x20;
  static constexpr std::uint8_t kFirstIndexBits = 0x1F;
  static constexpr std::uint32_t kIndexMask = 0xFFFF;

  static StateRef ref_to(std::size_t offset, bool final) { return offset << 1 | (final ? 1 : 0); }

  // Appends the groups that follow `byte` to the value. Returns false when the block ends first.
  bool read_groups(std::size_t& at, std::uint8_t byte, std::uint32_t& value) const {
    return append_groups(byte, value, [&](std::uint8_t& next) {
      if (at >= block_.size()) return false;
      next = block_[at++];
      return true;
    });
  }

  std::span<const std::uint8_t> block_;
  std::span<const LABEL_ID> labels_;
  StateRef start_;
  bool numbered_;
};

// Visits those labels of a range map or range vector that could be taken on a symbol.
template <class Ranges, class Visit>
bool visit_candidates(const Ranges& ranges, LABEL_ID symbol, Visit visit) {
  const auto visit_all = [&](std::span<const LABEL_ID> labels) { return std::ranges::all_of(labels, visit); };
  if (symbol == OTHER) return std::ranges::all_of(ranges.ranges, visit_all, &RANGE::labels);
  return visit_all(ranges.labels_with(EPSILON)) &&
         (symbol == EPSILON || visit_all(ranges.labels_with(symbol))) && visit_all(ranges.labels_with(OTHER));
}

// Shows each arc as the labels that its representative stands for.
template <class Arcs>
class ReducedArcs : public Arcs {
 public:
  ReducedArcs(Arcs arcs, const MATCH_TABLE& table) : Arcs(arcs), table_(table) {}

  template <class Visit>
  bool visit_arcs(StateRef state, LABEL_ID symbol, Visit visit) const {
    return Arcs::visit_arcs(state, symbol, [&](LABEL_ID label, StateRef target) {
      if (label >= table_.by_label.size() || !table_.by_label[label]) return visit(label, target);
      return visit_candidates(*table_.by_label[label], symbol,
                              [&](LABEL_ID member) { return visit(member, target); });
    });
  }

 private:
  const MATCH_TABLE& table_;
};

// Looks the arcs of vector states up by label, and leaves the other states to `Arcs`.
template <class Arcs>
class VectorizedArcs : public Arcs {
 public:
  VectorizedArcs(Arcs arcs, const RANGE_MAP& map, std::size_t width) : Arcs(arcs), map_(map), width_(width) {}

  template <class Visit>
  bool visit_arcs(StateRef state, LABEL_ID symbol, Visit visit) const {
    if (!Arcs::state_at(state).flags.has(StateFlag::vector)) return Arcs::visit_arcs(state, symbol, visit);
    STATE* const* destinations = Arcs::state_at(state).arc_vector->destinations;
    return visit_candidates(map_, symbol, [&](LABEL_ID label) {
      return label >= width_ || !destinations[label] || visit(label, Arcs::ref_to(destinations[label]));
    });
  }

 private:
  const RANGE_MAP& map_;
  std::size_t width_;
};

}  // namespace fsm
