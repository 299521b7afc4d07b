// In each state the search asks which moves the next input symbol allows. It takes the first and puts the
// others on an agenda; when it is stuck it takes the top of the agenda, cutting the path back to where that
// choice was offered. So it never returns to a state just to learn that no arcs are left.
//
// The moves of a state with many arcs, or with silent ones, are worked out once for each symbol and cached.
// That makes it affordable to look past silent arcs and drop those after which the symbol cannot be read, so
// in a lexicon the search goes almost straight from the start of a word to its end.
//
// Flag diacritics are tested when their turn comes, since the register depends on the path. A flag diacritic
// in the input is matched like any other symbol, by an arc that carries it and whose test passes.

#include "fsm/apply/traversal.h"

#include "fsm/apply/arc_access.h"
#include "fsm/apply/decoded_table.h"
#include "fsm/apply/fast_paths.h"
#include "fsm/apply/output.h"
#include "fsm/apply/path_filter.h"
#include "fsm/model/flag_diacritics.h"
#include "fsm/support/io.h"
#include "platform/scope_exit.h"

namespace fsm {
namespace {

// Whether moving on to `target`, without consuming, comes back to a state that the path has been in since it
// last consumed.
bool epsilon_loop(std::span<const Move> path, StateRef start, StateRef target) {
  for (auto step = path.rbegin(); step != path.rend(); ++step) {
    if (step->target == target) return true;
    if (step->kind == MoveKind::consuming) return false;
  }
  return target == start;
}

// Overlooks the state reached by the first arc or by a consuming one, and a final start state.
bool epsilon_loop_direct(std::span<const Move> path, StateRef start, bool start_is_final, StateRef target) {
  if (path.empty()) return target == start && !start_is_final;
  for (auto step = path.rbegin(); step + 1 != path.rend() && step->kind != MoveKind::consuming; ++step) {
    if (step->target == target) return true;
  }
  return false;
}

enum class LoopTest { exact, direct };

// Finds the moves that a state allows on an input symbol.
template <class Arcs>
class MoveFinder {
 public:
  MoveFinder(APPLY_CONTEXT& context, const Arcs& arcs, const SideTable& input_side)
      : context_(context), arcs_(arcs), input_side_(input_side), cache_(context.search.cache) {
    cache_.name_states_as(arcs.names());
  }

  // What reading a state directly finds.
  enum class Reading {
    not_simple,  // It has too many arcs, one that consumes nothing or OTHER, or two that consume the symbol.
    no_move,     // None of its arcs consumes the symbol.
    one_move,    // Exactly one does.
  };

  // Most states of a lexicon have a few arcs that each consume a different symbol, and are quicker read than
  // looked up. Sets the move only when there is one.
  Reading read_simple_state(StateRef state, LABEL_ID symbol, Move& move) const {
    const LABEL_ID* const visible = input_side_.visible.data();
    int arcs_left = kMostArcsOfSimpleState;
    Reading reading = Reading::no_move;
    // The visitor goes on while the state may still be simple.
    const bool simple = arcs_.visit_arcs(state, symbol, [&](LABEL_ID label, StateRef target) {
      if (visible[label] <= OTHER || --arcs_left < 0) return false;
      if (visible[label] != symbol) return true;
      if (reading == Reading::one_move) return false;
      move.target = target;
      move.label = label;
      reading = Reading::one_move;
      return true;
    });
    return simple ? reading : Reading::not_simple;
  }

  bool is_simple(StateRef state) const {
    Move unused;
    return read_simple_state(state, NO_LABEL, unused) != Reading::not_simple;
  }

  // Serves for any state. The moves are valid until the next call. Returns false when out of memory.
  bool find(StateRef state, LABEL_ID symbol, Moves& moves) {
    if (cache_.find(state, symbol, moves)) return true;
    const bool complete = scan(state, symbol);
    moves = found_moves();
    return complete;
  }

 private:
  static constexpr int kMostArcsOfSimpleState = 4;
  static constexpr int kStatesLookedAhead = 16;

  [[gnu::noinline]] bool scan(StateRef state, LABEL_ID symbol) {
    GrowingArray<Move>& found = context_.search.found;
    found.length = 0;
    const bool complete = arcs_.visit_arcs(state, symbol, [&](LABEL_ID label, StateRef target) {
      if (int budget = kStatesLookedAhead; !leads_on(label, target, symbol, budget)) return true;
      if (!ASSURE_VECTOR_SPACE(found, found.length + 1)) return false;
      found.slots[found.length++] = {target, label, kind_of(label), !is_simple(target)};
      return true;
    });
    // What OTHER in the input can be depends on its position.
    if (complete && symbol != OTHER) cache_.remember(state, symbol, found_moves());
    return complete;
  }

  Moves found_moves() const {
    const std::span found = context_.search.found.items();
    return found.empty() ? Moves() : Moves{found.front(), found.subspan(1)};
  }

  MoveKind kind_of(LABEL_ID label) const {
    if (input_side_.visible[label] != EPSILON) return MoveKind::consuming;
    const LABEL_ID symbol = input_side_.symbols[label];
    return symbol == EPSILON || symbol == ALTCHAIN ? MoveKind::silent : MoveKind::flag;
  }

  // Whether the arc consumes the symbol, or consumes nothing and something may come of that.
  bool leads_on(LABEL_ID label, StateRef target, LABEL_ID symbol, int& budget) const {
    const LABEL_ID wanted = input_side_.visible[label];
    if (wanted == EPSILON)
      return input_side_.symbols[label] == symbol || may_go_on_from(target, symbol, budget);
    return wanted == symbol || (wanted == OTHER && outside_sigma(symbol, context_)) ||
           (symbol == OTHER && other_matches_in_cascade_checked(context_, wanted));
  }

  // A loop uses up the budget, and so is left for the search to meet and report.
  bool may_go_on_from(StateRef state, LABEL_ID symbol, int& budget) const {
    if (--budget < 0 || (symbol == NO_LABEL && arcs_.is_final(state))) return true;
    return !arcs_.visit_arcs(state, symbol, [&](LABEL_ID label, StateRef target) {
      return !leads_on(label, target, symbol, budget);
    });
  }

  APPLY_CONTEXT& context_;
  const Arcs& arcs_;
  const SideTable& input_side_;
  MoveCache& cache_;
};

template <class Arcs>
class Traversal {
 public:
  // Only the standard form has notes (arc_table.h). They are null, or those of the input side.
  static constexpr bool kNoted = std::is_same_v<Arcs, TableArcs>;
  struct NoNotes {};
  using Notes = std::conditional_t<kNoted, const std::uint8_t*, NoNotes>;

  Traversal(APPLY_CONTEXT& context, Arcs arcs, const SideTable& input_side, LoopTest loop_test,
            Notes deterministic = {})
      : context_(context),
        arcs_(arcs),
        finder_(context, arcs_, input_side),
        input_side_(input_side),
        loop_test_(loop_test),
        path_(context.search.arc_stack),
        agenda_(context.search.agenda),
        filter_(context.path_filter),
        ended_(context.owner ? &context.owner->ended : &kNeverEnded),
        labels_read_(!fast_paths_enabled || context.output_function != count_path),
        deterministic_(deterministic) {}
  Traversal(const Traversal&) = delete;

  ~Traversal() {
    cut_path(0);
    agenda_.length = 0;
    context_.input_position = 0;
  }

  std::size_t run() {
    search();
    if (saw_loop_) io_fprintf(stdout, "Network has an epsilon loop on the input side.\n");
    return result_count_;
  }

 private:
  // Each round arrives in a state by one move, and finds the move to leave by.
  void search() {
    std::size_t position = 0;
    for (Move arrival{.target = arcs_.start(), .target_is_not_simple = true};;) {
      Move move;
      const Followed followed = follow_deterministic_states(arrival, position);
      if (followed == Followed::unreadable) return;
      if (followed == Followed::handed_on) {
        LABEL_ID symbol = NO_LABEL;
        context_.input_position = position;
        if (peek_input_symbol(context_, symbol) == ReadResult::failed) return;
        if (symbol == NO_LABEL && arcs_.is_final(arrival.target) && !report_path()) return;
        if (!choose_move(arrival, symbol, move)) return;
      }
      while (move.label == NO_LABEL || !take(move, position)) {
        if (agenda_.length == 0) return;
        const Choice& choice = agenda_.slots[--agenda_.length];
        cut_path(choice.depth);
        position = choice.input_position;
        move = choice.move;
      }
      arrival = move;
    }
  }

  enum class Followed {
    handed_on,   // To the round, in the state arrived at.
    stuck,       // No move is left in the state arrived at.
    unreadable,  // The input, which ends the search.
    unread,      // The next symbol has not been read yet.
  };

  // Fast path, for a network in the standard form, where the states are noted and there is no filter: in a
  // state that is deterministic on its input, when an arc consumes the next symbol, a round would find that
  // one arc, put nothing off and take it; when none does and the symbol is an ordinary one, it would find no
  // move. So the arc is taken here at once, and the read of the state stops at it. Whatever else comes is
  // left to the rounds: no arc here consumes OTHER, EPSILON or the end, which the rounds match otherwise.
  Followed follow_deterministic_states(Move& arrival, std::size_t& position) {
    if constexpr (kNoted) {
      if (!deterministic_) return Followed::handed_on;
      while (deterministic_[arrival.target] != 0) {
        if (LABEL_ID unread = NO_LABEL; position == context_.input->symbols.length) {
          context_.input_position = position;
          if (peek_input_symbol(context_, unread) == ReadResult::failed) return Followed::unreadable;
        }
        if (const Followed followed = follow_read_symbols(arrival, position); followed != Followed::unread)
          return followed;
      }
    }
    return Followed::handed_on;
  }

  Followed follow_read_symbols(Move& arrival, std::size_t& position) {
    const LAB_VECTOR& symbols = context_.input->symbols;
    const LABEL_ID* const visible = input_side_.visible.data();
    if (!ASSURE_VECTOR_SPACE(path_, path_.length + (symbols.length - position))) return Followed::handed_on;
    for (; position < symbols.length && deterministic_[arrival.target] != 0; ++position) {
      const LABEL_ID symbol = symbols.slots[position];
      Move move;
      arcs_.visit_arcs(arrival.target, symbol, [&](LABEL_ID label, StateRef target) {
        if (visible[label] != symbol) return true;
        move.target = target;
        move.label = label;
        return false;
      });
      if (move.label == NO_LABEL)
        return symbol > OTHER && symbol != NO_LABEL ? Followed::stuck : Followed::handed_on;
      arrival = path_.slots[path_.length++] = move;
    }
    return position == symbols.length ? Followed::unread : Followed::handed_on;
  }

  // Gives the first of the moves that the symbol allows, or leaves the move labelled NO_LABEL when there is
  // none, and puts off the others. Returns false when out of memory.
  bool choose_move(const Move& arrival, LABEL_ID symbol, Move& move) {
    using Reading = typename MoveFinder<Arcs>::Reading;
    if (!arrival.target_is_not_simple && symbol > OTHER &&
        finder_.read_simple_state(arrival.target, symbol, move) != Reading::not_simple)
      return true;
    Moves moves;
    if (!finder_.find(arrival.target, symbol, moves)) return false;
    move = moves.first;
    return put_off(moves.others);
  }

  // Returns false when out of memory, or when the output function has ended the run.
  bool report_path() {
    if (labels_read_) {
      LAB_VECTOR& labels = *context_.path_labels;
      reset_lab_vector(labels);
      if (!ASSURE_LAB_VECT_SPACE(labels, path_.length)) return false;
      std::ranges::transform(path_.items(), labels.slots.begin(), &Move::label);
      labels.length = path_.length;
    }
    context_.output_function(context_);
    ++result_count_;
    return !*ended_;
  }

  bool put_off(std::span<const Move> moves) {
    if (moves.empty()) return true;
    if (!ASSURE_VECTOR_SPACE(agenda_, agenda_.length + moves.size())) return false;
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
      agenda_.slots[agenda_.length++] = {*move, static_cast<std::uint32_t>(path_.length),
                                         static_cast<std::uint32_t>(context_.input_position)};
    }
    return true;
  }

  // Returns false, having changed nothing, when a flag diacritic, a loop or the filter forbids the move.
  bool take(const Move& move, std::size_t& position) {
    if (filter_ && !filter_->allows(path_.length, move.label)) return false;
    if (!ASSURE_VECTOR_SPACE(path_, path_.length + 1)) return false;
    Move& step = path_.slots[path_.length] = move;
    if (move.kind == MoveKind::consuming) {
      ++position;
    } else if (move.kind == MoveKind::silent) {
      if (closes_loop(step)) return false;
    } else {
      if (!cross_flag(step)) return false;
      if (context_.input->symbols.slots[position] == input_side_.symbols[step.label]) ++position;
    }
    ++path_.length;
    return true;
  }

  bool cross_flag(Move& step) {
    if (!context_.flag_register) return !closes_loop(step);
    const FLAG_DIACR& flag = *label_of(input_side_.symbols[step.label]).flag;
    step.attribute = flag.attribute;
    step.old_value = context_.flag_register->items[flag.attribute];
    if (!flag_action(*context_.flag_register, flag)) return false;
    const bool loops = closes_loop(step);
    if (loops) undo_flag(step);
    return !loops;
  }

  bool closes_loop(const Move& move) {
    const StateRef start = arcs_.start();
    const bool loop = loop_test_ == LoopTest::exact
                          ? epsilon_loop(path_.items(), start, move.target)
                          : epsilon_loop_direct(path_.items(), start, arcs_.is_final(start), move.target);
    saw_loop_ = saw_loop_ || loop;
    return loop;
  }

  void cut_path(std::size_t depth) {
    while (context_.flag_register && path_.length > depth) undo_flag(path_.slots[--path_.length]);
    path_.length = depth;
  }

  void undo_flag(const Move& step) {
    if (step.attribute != NO_LABEL) context_.flag_register->items[step.attribute] = step.old_value;
  }

  APPLY_CONTEXT& context_;
  const Arcs arcs_;
  MoveFinder<Arcs> finder_;
  const SideTable& input_side_;
  const LoopTest loop_test_;
  GrowingArray<Move>& path_;
  GrowingArray<Choice>& agenda_;
  PathFilter* const filter_;
  static constexpr bool kNeverEnded = false;
  const bool* const ended_;  // By the output function.
  // A count reads nothing of the path, so the labels of its paths are not copied out.
  const bool labels_read_;
  [[no_unique_address]] const Notes deterministic_;
  std::size_t result_count_ = 0;
  bool saw_loop_ = false;
};

// Fast path: the notes of arc_table.h for the input side, made at the first run that reads it, or null when
// there is no memory for them. A state is noted only when none of its arcs consumes nothing or OTHER, so the
// notes hold whatever the flags, the sigma and the level of a cascade.
[[gnu::noinline]] const std::uint8_t* make_deterministic_states(ARC_TABLE& table,
                                                                std::vector<std::uint8_t>& notes,
                                                                const SideTable& input_side) {
  if (table.states.empty()) return nullptr;
  try {
    notes.assign(table.states.size(), 0);
    std::vector<LABEL_ID> consumed;
    for (std::uint32_t state = 0; state < table.states.size(); ++state) {
      consumed.clear();
      for (const TABLE_ARC& arc : table.arcs_of(state)) {
        consumed.push_back(arc.label < input_side.visible.size() ? input_side.visible[arc.label] : EPSILON);
      }
      std::ranges::sort(consumed);
      notes[state] = (consumed.empty() || consumed.front() > OTHER) &&
                     std::ranges::adjacent_find(consumed) == consumed.end();
    }
    return notes.data();
  } catch (const std::bad_alloc&) {
    notes.clear();
    return nullptr;
  }
}

inline const std::uint8_t* deterministic_states(ARC_TABLE& table, Side side, const SideTable& input_side) {
  std::vector<std::uint8_t>& notes = table.deterministic_on[side == Side::upper ? 0 : 1];
  return notes.size() == table.states.size() && !notes.empty()
             ? notes.data()
             : make_deterministic_states(table, notes, input_side);
}

std::size_t traverse(APPLY_CONTEXT& context, LoopTest loop_test) {
  NETWORK& net = *context.network;
  const RANGE_MAP* range_map =
      net.vector_heap ? MAKE_RANGE_MAP(net, input_side_of(context.direction)) : nullptr;
  const SideTable* input_side = select_lookup_tables(context.direction).input;
  if (!input_side || (net.vector_heap && !range_map)) return 0;

  MoveCache& cache = context.search.cache;
  if (!cache.has_room() && !allocating("apply_depth_first", [&] { cache.make_room(net.arc_count); }))
    return 0;

  const auto run = [&](auto arcs) { return Traversal(context, arcs, *input_side, loop_test).run(); };
  const auto run_linked = [&](auto arcs) {
    return range_map ? run(VectorizedArcs(arcs, *range_map, net.vector_width)) : run(arcs);
  };
  const MATCH_TABLE* classes = context.match_table;
  const auto run_table = [&](ARC_TABLE& arcs) {
    const TableArcs table(arcs);
    if (classes) return run(ReducedArcs(table, *classes));
    const std::uint8_t* deterministic =
        fast_paths_enabled && !context.path_filter
            ? deterministic_states(arcs, input_side_of(context.direction), *input_side)
            : nullptr;
    return Traversal(context, table, *input_side, loop_test, deterministic).run();
  };
  if (net.flags.has(NetFlag::compacted)) {
    if (ARC_TABLE* decoded = fast_paths_enabled ? decoded_arc_table(net) : nullptr)
      return run_table(*decoded);
    return classes ? run(ReducedArcs(CompactedArcs(net), *classes)) : run(CompactedArcs(net));
  }
  if (!net.start_state) return 0;
  if (net.arc_table && !range_map) return run_table(*net.arc_table);
  return classes ? run_linked(ReducedArcs(LinkedArcs(net), *classes)) : run_linked(LinkedArcs(net));
}

}  // namespace

std::size_t apply_context_vector(APPLY_CONTEXT_VECTOR& vector) {
  vector.total = 0;
  vector.current_level = APPLY_CONTEXT_VECTOR::kNotRunning;
  vector.ended = false;
  if (!vector.contexts.empty()) recurse_depth_1st_apply(vector.first());
  return vector.total;
}

void recurse_depth_1st_apply(APPLY_CONTEXT& context) {
  APPLY_CONTEXT_VECTOR& vector = *context.owner;
  const int level = vector.current_level + 1;
  const auto level_count = static_cast<int>(vector.contexts.size());
  if (level >= level_count) {
    programming_error("recurse_depth_1st_apply", "recursion level %d with context vector of length %d", level,
                      level_count);
  }
  APPLY_CONTEXT& next = *vector.contexts[level];
  if (level > 0) {
    if (!collect_cascade_sequence(context)) return;
    // The two sequences are alike, and the one given in exchange is empty.
    std::swap(context.cascade_output, next.input);
  }

  vector.current_level = level;
  const platform::ScopeExit leave_level([&] {
    reset_io_sequence(*next.input);
    vector.current_level = level - 1;
  });
  next.input_position = 0;
  run_apply_context(next);
  if (level == level_count - 1) vector.total += next.result_count;
}

void run_apply_context(APPLY_CONTEXT& context) {
  const bool composite = context.network->flags.has(NetFlag::composite) && !context.second_network;
  context.result_count = composite ? apply_depth_first_direct(context) : apply_depth_first(context);
}

std::size_t apply_depth_first(APPLY_CONTEXT& context) { return traverse(context, LoopTest::exact); }

std::size_t apply_depth_first_direct(APPLY_CONTEXT& context) { return traverse(context, LoopTest::direct); }

bool other_matches_in_cascade(const APPLY_CONTEXT& context, LABEL_ID symbol) {
  const OtherOutput* other = context.input->other_at(context.input_position);
  const auto knows_symbol = [&](const ALPHABET* sigma) { return sigma && sigma->contains(symbol); };
  return !other || (symbol != other->stood_for && std::ranges::none_of(other->sigmas, knows_symbol));
}

bool other_matches_in_cascade_checked(const APPLY_CONTEXT& context, LABEL_ID symbol) {
  return !context.previous_sigma || other_matches_in_cascade(context, symbol);
}

}  // namespace fsm
