// The standard form lists arcs depth first: between two arcs of a state comes everything that was first
// reached through the earlier one. The reader holds a state's arcs back until it has the last, and only then
// makes their cells, so that the arcs which a traversal scans together also lie together in memory.

#include "fsm/reader/arc_readers.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "fsm/model/arc_table.h"
#include "fsm/reader/values.h"
#include "fsm/support/stack.h"
#include "platform/file.h"
#include "platform/scope_exit.h"

namespace fsm {
namespace {

// The first byte of a label field.
constexpr std::uint8_t kLabelField = 0x40;
// These share the first byte with kLabelField. For example, 0x75 is 0x40 + 0x20 + 0x10 + 5: a
// label field for the last arc of its state, with a final destination and an index that starts
// from 5.
constexpr std::uint8_t kLastOfState = 0x20;
constexpr std::uint8_t kDestinationIsFinal = 0x10;
constexpr std::uint8_t kFirstIndexBits = 0x0F;

bool progress_is_on = true;

class ProgressLine {
 public:
  // An interval of 0 turns the whole line off. Otherwise a mark stands for one part in 33: with
  // 3300 arcs, one is printed after every 100. The "100%" is written first, and the carriage
  // return lets the marks grow towards it.
  explicit ProgressLine(std::int32_t arc_count)
      : interval_(progress_is_on && arc_count >= kFewestArcs ? arc_count / kMarks : 0) {
    if (interval_ == 0) return;
    io_fprintf(stderr, "  %*s100%%\r0%%", kMarks, "");
    std::fflush(stderr);
  }

  void before_arc() {
    if (interval_ > 0 && arcs_ > 0 && arcs_ % interval_ == 0) {
      io_putc('>', stderr);
      std::fflush(stderr);
    }
    ++arcs_;
  }

  void finish() const {
    if (interval_ > 0) io_fprintf(stderr, "\n");
  }

 private:
  static constexpr std::int32_t kFewestArcs = 2500;
  static constexpr int kMarks = 33;

  const std::int64_t interval_;
  std::int64_t arcs_ = 0;
};

// The current stack holds the numbers of the states whose arcs are not finished.
class StandardArcReader {
 public:
  StandardArcReader(NETWORK& net, ArcSection& section) : net_(net), section_(section) {}

  bool read() {
    // The stack is a global, so the one in use is set aside and put back on every way out.
    // FREE_STACK takes no argument and has to run before the outer stack returns.
    STACK* const outer_stack = std::exchange(CURRENT_STACK, nullptr);
    const platform::ScopeExit free_stack([&] {
      FREE_STACK();
      CURRENT_STACK = outer_stack;
    });
    if (section_.state_count < 1) invalid_file("arcs without states", section_.state_count);
    CURRENT_STACK = CREATE_STACK("States to read");
    if (!CURRENT_STACK || !make_state_table()) {
      io_fprintf(stderr, "Read failed. Not enough memory for %ld states.\n", long{section_.state_count});
      return false;
    }

    // The declared arc count is capped by the bytes that remain, so a wrong count in the file
    // cannot ask for far more memory than its arcs could need.
    table_.emplace(states_.capacity(),
                   std::min<std::int64_t>(section_.arc_count, bytes_left(section_.source)));
    ProgressLine progress(section_.arc_count);
    // The start state is number 0, and the look-ahead byte must already hold the first byte of its
    // first arc.
    if (!push(0)) return false;
    // The end comes when no state is unfinished, not when the declared number of arcs is reached.
    // The caller compares the counts afterwards.
    while (CURRENT_STACK->depth > 0) {
      progress.before_arc();
      if (!allocating("get_arc", [&] { return get_arc(); })) return false;
    }
    progress.finish();
    link_states_in_order();
    table_->finish(net_, states_);
    return true;
  }

 private:
  struct HeldArc {
    std::int32_t source;
    LABEL_ID label;
    STATE* destination;
    std::int32_t target;  // The destination's number.
  };

  bool make_state_table() {
    try {
      // Each further state takes at least a byte of the file.
      const std::int64_t most = std::min<std::int64_t>(section_.state_count, bytes_left(section_.source) + 1);
      states_.reserve(static_cast<std::size_t>(most));
      states_.push_back(net_.start_state);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  bool get_arc() {
    LabelField field;
    if (!decode_label_field(section_, field)) invalid_file("label field expected", section_.look_ahead);
    if (field.index >= std::ssize(net_.labels->entries())) invalid_file("no such label", field.index);

    // A label field in place of a number begins the arcs of a new state.
    const std::uint8_t next = read_u8(section_.source);
    // Suppose state 0 has one arc, to a new state whose one arc leads back. The first field is
    // followed by another label field, so the destination becomes number 1 and is pushed. The
    // second field is followed by the number 0, which finds the start state, and the stack runs
    // empty.
    const bool arcs_follow = (next & kLabelField) != 0;
    const auto number =
        arcs_follow ? static_cast<std::int32_t>(states_.size()) : read_varint_tail(next, section_.source);
    STATE* destination = find_or_make_state(number, field.destination_is_final);
    if (!destination) return false;

    // The arc's source is the state on top of the stack, so this has to precede the pop.
    held_arcs_.push_back({peek(), net_.labels->items[field.index], destination, number});
    // A finished state is popped before its last destination is pushed; the other way round, the
    // pop would take the destination instead.
    if (field.last_of_state && !give_arcs_to(pop())) return false;
    section_.look_ahead = arcs_follow ? next : read_u8(section_.source);
    return !arcs_follow || push(number);
  }

  STATE* find_or_make_state(std::int32_t number, bool final) {
    // Numbers are given in order of first appearance. One below the size is a known state, one
    // equal to it is the next new state, and a larger one would leave a gap.
    if (number < std::ssize(states_)) return states_[number];
    if (number > std::ssize(states_)) {
      raise_error("no state at loc", "get_arc", number);
      return nullptr;
    }
    if (number >= section_.state_count) invalid_file("more states than declared", section_.state_count);
    STATE* state = make_state_in_network(net_);
    if (!state) return nullptr;
    // Finality is taken from the arc that first reaches a state; the bit on later arcs to it is
    // ignored.
    state->flags.set(StateFlag::final, final);
    return states_.emplace_back(state);
  }

  bool give_arcs_to(std::int32_t number) {
    // The state's arcs are the tail of the held ones, because states reached through its earlier
    // arcs have finished and removed theirs. With arcs held from 0, 1 and 1, finishing state 1
    // takes the last two and leaves the first.
    auto first = held_arcs_.end();
    while (first != held_arcs_.begin() && first[-1].source == number) --first;
    current_.set(*states_[number]);
    table_->begin_state(static_cast<std::uint32_t>(number));
    for (const HeldArc& held : std::span(first, held_arcs_.end())) {
      ARC* arc = make_arc_counted(net_, held.label);
      if (!arc) return false;
      arc->destination = held.destination;
      // The list and the table receive the arcs in the same order. The table names the destination
      // by number, and `finish` is later given the states in that numbering.
      add_arc_to_current_state(net_, *arc, current_);
      table_->add_arc({held.label, static_cast<std::uint32_t>(held.target)});
    }
    held_arcs_.erase(first, held_arcs_.end());
    return true;
  }

  void link_states_in_order() {
    net_.states = nullptr;
    // Going backwards and putting each state in front leaves the list in number order, with the
    // start state at its head.
    for (auto state = states_.rbegin(); state != states_.rend(); ++state) {
      (*state)->next = std::exchange(net_.states, *state);
    }
  }

  NETWORK& net_;
  ArcSection& section_;
  std::vector<STATE*> states_;
  std::vector<HeldArc> held_arcs_;
  CurrentState current_;
  std::optional<ArcTableBuilder> table_;
};

bool counts_agree(const char* complaint, std::int32_t declared, std::size_t found) {
  // Positive when the file declares more than was found: 10 declared and 8 found give 2. Any
  // difference makes the caller return null, although it is reported as a warning.
  const std::int64_t difference = declared - static_cast<std::int64_t>(found);
  if (difference != 0) print_warning(complaint, "GET_ARCS_AND_STATES", difference);
  return difference == 0;
}

}  // namespace

NETWORK* GET_ARCS_AND_STATES(NETWORK& net, ArcSection& section) {
  net.start_state = make_state_in_network(net);
  if (!net.start_state) return nullptr;
  // No arc leads to the start state for the first time, so its finality has to come from the
  // network's flags.
  net.start_state->flags.set(StateFlag::final, net.flags.has(NetFlag::start_is_final));
  // Read even when there are no arcs, so the look-ahead then holds the byte that follows.
  section.look_ahead = read_u8(section.source);

  const bool arcs_read =
      section.arc_count <= 0 || (StandardArcReader(net, section).read() &&
                                 counts_agree("arc count mismatch", section.arc_count, net.arc_count));
  return arcs_read && counts_agree("state count mismatch", section.state_count, net.state_count) ? &net
                                                                                                 : nullptr;
}

NETWORK* MAP_ARC_BLOCK(NETWORK& net, ArcSection& section) {
  ByteSource& source = section.source;
  const std::int32_t start = read_signed_varint(source);
  const std::int32_t length = read_signed_varint(source);
  if (length < 0 || length > bytes_left(source)) invalid_file("arc block outside the file", length);
  // A start equal to the length is accepted, which also covers an empty block with start 0.
  if (start < 0 || start > length) invalid_file("start state outside the arc block", start);

  if (length > 0) {
    const auto position = static_cast<std::size_t>(std::ftell(source.stream));
    // The view begins at the start of the file, so the block has to be cut out of it. At position
    // 100 with length 40 the view has 140 bytes and the block is its last 40.
    net.mapped_view = platform::map_file(source.stream, position + length);
    if (net.mapped_view.empty() || std::fseek(source.stream, length, SEEK_CUR) != 0) {
      // Kept in a variable because later calls may change errno.
      const int error = errno;
      raise_error(std::strerror(error), "MAP_ARC_BLOCK", error);
      return nullptr;
    }
    net.arc_block = net.mapped_view.subspan(position);
  }
  net.start_offset = start;
  // The block was skipped by seeking and not read through the source, so its count must be
  // advanced by hand.
  source.count += length;
  section.look_ahead = read_u8(source);
  return &net;
}

NETWORK* unsupported_file_format(NETWORK&, ArcSection&) {
  io_fprintf(stderr, "Unsupported file format: ");
  io_fprintf(stderr, " cannot load this network.\n");
  return nullptr;
}

// Gives back the previous setting, so a caller can restore it.
bool set_reading_progress(bool on) { return std::exchange(progress_is_on, on); }

bool decode_label_field(ArcSection& section, LabelField& field) {
  const std::uint8_t first = section.look_ahead;
  // Nothing has been consumed at this point, so the caller can still use the look-ahead byte for
  // something else. After a success the look-ahead is stale, and the caller must replace it.
  if ((first & kLabelField) == 0) return false;
  field = {read_groups(first, first & kFirstIndexBits, section.source), (first & kDestinationIsFinal) != 0,
           (first & kLastOfState) != 0};
  return true;
}

}  // namespace fsm
