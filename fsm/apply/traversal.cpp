// On arriving in a state the search looks once through its arcs for those that the next input symbol allows,
// and puts them on an agenda, the first on top. It then takes the top of the agenda, cutting the path back to
// where that choice was offered. So it never returns to a state just to learn that no arcs are left, and in a
// lexicon, where most states allow one arc at most, it is done when it has reached the end of the word.
//
// Flag diacritics are tested when their turn comes, since the register depends on the path. A flag diacritic
// in the input is matched like any other symbol, by an arc that carries it and whose test passes.

#include "fsm/apply/traversal.h"

#include "fsm/apply/arc_access.h"
#include "fsm/apply/output.h"
#include "fsm/model/flag_diacritics.h"
#include "fsm/support/io.h"
#include "platform/scope_exit.h"

namespace fsm {
namespace {

// Whether moving on to `target`, without consuming, comes back to a state that the path has been in since it
// last consumed.
bool epsilon_loop(std::span<const Step> path, StateRef start, StateRef target) {
  for (auto step = path.rbegin(); step != path.rend(); ++step) {
    if (step->move.target == target) return true;
    if (step->move.consumes) return false;
  }
  return target == start;
}

// Overlooks the state reached by the first arc or by a consuming one, and a final start state.
bool epsilon_loop_direct(std::span<const Step> path, StateRef start, bool start_is_final, StateRef target) {
  if (path.empty()) return target == start && !start_is_final;
  for (auto step = path.rbegin(); step + 1 != path.rend() && !step->move.consumes; ++step) {
    if (step->move.target == target) return true;
  }
  return false;
}

enum class LoopTest { exact, direct };

template <class Arcs>
class Traversal {
 public:
  Traversal(APPLY_CONTEXT& context, Arcs arcs, const SideTable& input_side, LoopTest loop_test)
      : context_(context),
        arcs_(arcs),
        input_side_(input_side),
        loop_test_(loop_test),
        path_(context.search.arc_stack),
        agenda_(context.search.agenda) {}
  Traversal(const Traversal&) = delete;

  ~Traversal() {
    cut_path(0);
    agenda_.length = 0;
    context_.input_position = 0;
  }

  std::size_t run() {
    for (StateRef state = arcs_.start(); arrive(state) && take_next_choice(state);) {
    }
    if (saw_loop_) io_fprintf(stdout, "Network has an epsilon loop on the input side.\n");
    return result_count_;
  }

 private:
  // Returns false when the run cannot go on.
  bool arrive(StateRef state) {
    LABEL_ID symbol = NO_LABEL;
    if (peek_input_symbol(context_, symbol) == ReadResult::failed) return false;
    if (symbol == NO_LABEL && arcs_.is_final(state) && !report_path()) return false;
    return offer_moves(state, symbol);
  }

  bool report_path() {
    LAB_VECTOR& labels = *context_.path_labels;
    reset_lab_vector(labels);
    if (!ASSURE_LAB_VECT_SPACE(labels, path_.length)) return false;
    for (const Step& step : path_.items()) labels.slots[labels.length++] = step.move.label;
    context_.output_function(context_);
    ++result_count_;
    return true;
  }

  bool offer_moves(StateRef state, LABEL_ID symbol) {
    const std::size_t first = agenda_.length;
    bool complete = true;
    arcs_.for_each_arc(state, symbol, [&](LABEL_ID label, StateRef target) {
      const LABEL_ID wanted = input_side_.visible[label];
      if (wanted != EPSILON && !matches(wanted, symbol)) return;
      complete = complete && ASSURE_VECTOR_SPACE(agenda_, agenda_.length + 1);
      if (!complete) return;
      agenda_.slots[agenda_.length++] = {{target, label, wanted != EPSILON},
                                         static_cast<std::uint32_t>(path_.length),
                                         static_cast<std::uint32_t>(context_.input_position)};
    });
    std::reverse(agenda_.slots.data() + first, agenda_.slots.data() + agenda_.length);
    return complete;
  }

  bool matches(LABEL_ID wanted, LABEL_ID symbol) const {
    return wanted == symbol || (wanted == OTHER && outside_sigma(symbol, context_)) ||
           (symbol == OTHER && other_matches_in_cascade_checked(context_, wanted));
  }

  // Returns false when no choice is left.
  bool take_next_choice(StateRef& state) {
    while (agenda_.length > 0) {
      const Choice choice = agenda_.slots[--agenda_.length];
      cut_path(choice.depth);
      if (!ASSURE_VECTOR_SPACE(path_, path_.length + 1)) return false;
      context_.input_position = choice.input_position;

      Step step{choice.move};
      if (choice.move.consumes) {
        ++context_.input_position;
      } else if (!cross_silently(step)) {
        continue;
      }
      path_.slots[path_.length++] = step;
      state = step.move.target;
      return true;
    }
    return false;
  }

  // Returns false, having changed nothing, when a flag diacritic or a loop forbids the step.
  bool cross_silently(Step& step) {
    const LABEL_ID symbol = input_side_.symbols[step.move.label];
    const FLAG_DIACR* flag = symbol == EPSILON ? nullptr : label_of(symbol).flag.get();
    if (flag && context_.flag_register) {
      step.attribute = flag->attribute;
      step.old_value = context_.flag_register->items[flag->attribute];
      if (!flag_action(*context_.flag_register, *flag)) return false;
    }
    if (closes_loop(step.move.target)) {
      saw_loop_ = true;
      if (context_.flag_register) undo_flag(step);
      return false;
    }
    if (flag && context_.input->symbols.slots[context_.input_position] == symbol) ++context_.input_position;
    return true;
  }

  bool closes_loop(StateRef target) const {
    const StateRef start = arcs_.start();
    return loop_test_ == LoopTest::exact
               ? epsilon_loop(path_.items(), start, target)
               : epsilon_loop_direct(path_.items(), start, arcs_.is_final(start), target);
  }

  void cut_path(std::size_t depth) {
    while (context_.flag_register && path_.length > depth) undo_flag(path_.slots[--path_.length]);
    path_.length = depth;
  }

  void undo_flag(const Step& step) {
    if (step.attribute != kNoAttribute) context_.flag_register->items[step.attribute] = step.old_value;
  }

  APPLY_CONTEXT& context_;
  const Arcs arcs_;
  const SideTable& input_side_;
  const LoopTest loop_test_;
  GrowingArray<Step>& path_;
  GrowingArray<Choice>& agenda_;
  std::size_t result_count_ = 0;
  bool saw_loop_ = false;
};

std::size_t traverse(APPLY_CONTEXT& context, LoopTest loop_test) {
  NETWORK& net = *context.network;
  const RANGE_MAP* range_map =
      net.vector_heap ? MAKE_RANGE_MAP(net, input_side_of(context.direction)) : nullptr;
  const SideTable* input_side = select_lookup_tables(context.direction).input;
  if (!input_side || (net.vector_heap && !range_map)) return 0;

  const auto run = [&](auto arcs) { return Traversal(context, arcs, *input_side, loop_test).run(); };
  const auto run_linked = [&](auto arcs) {
    return range_map ? run(VectorizedArcs(arcs, *range_map, net.vector_width)) : run(arcs);
  };
  const MATCH_TABLE* classes = context.match_table;
  if (net.flags.has(NetFlag::compacted)) {
    return classes ? run(ReducedArcs(CompactedArcs(net), *classes)) : run(CompactedArcs(net));
  }
  if (!net.start_state) return 0;
  return classes ? run_linked(ReducedArcs(LinkedArcs(net), *classes)) : run_linked(LinkedArcs(net));
}

}  // namespace

std::size_t apply_context_vector(APPLY_CONTEXT_VECTOR& vector) {
  vector.total = 0;
  vector.current_level = APPLY_CONTEXT_VECTOR::kNotRunning;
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

ReadResult peek_input_symbol(APPLY_CONTEXT& context, LABEL_ID& symbol) {
  LAB_VECTOR& symbols = context.input->symbols;
  if (context.input_position < symbols.length) {
    symbol = symbols.slots[context.input_position];
    return ReadResult::symbol;
  }
  const ReadResult result = context.input_reader(symbol, context);
  return lab_vector_push(symbols, symbol) > 0 ? result : ReadResult::failed;
}

bool other_matches_in_cascade(const APPLY_CONTEXT& context, LABEL_ID symbol) {
  const OtherOutput* other = context.input->other_at(context.input_position);
  const auto knows_symbol = [&](const ALPHABET* sigma) { return sigma && sigma->contains(symbol); };
  return !other || (symbol != other->stood_for && std::ranges::none_of(other->sigmas, knows_symbol));
}

bool other_matches_in_cascade_checked(const APPLY_CONTEXT& context, LABEL_ID symbol) {
  return !context.previous_sigma || other_matches_in_cascade(context, symbol);
}

}  // namespace fsm
