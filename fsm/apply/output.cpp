/*
 * Turns a path that the search has accepted into output. The path's labels are paired with the
 * input symbols they consumed, each pair is reduced to the symbol to write, if any, and that goes
 * to the result table, the cascade sequence or the solution tree. Results are built in the table's
 * slot at its count, which is raised only for a path that is kept, so a failed or repeated path
 * leaves its slot to the next one. Symbols written for OTHER also get a record of what they stood
 * for, which later levels extend.
 */
#include "fsm/apply/output.h"

#include "fsm/model/flag_diacritics.h"

namespace fsm {
namespace {

// What a flag diacritic on the input side counts as having consumed.
enum class FlagPairing { epsilon, itself };

FlagPairing pairs_with_itself_if(bool condition) {
  return condition ? FlagPairing::itself : FlagPairing::epsilon;
}

// Hands each arc of the path to `take` for as long as that returns true.
template <class Take>
bool pair_path(APPLY_CONTEXT& context, FlagPairing flag_pairing, Take take) {
  const SideTable& input_side = lookup_table(input_side_of(context.direction));
  const SideTable& output_side = lookup_table(output_side_of(context.direction));
  const std::span input = context.input->symbols.items();
  // A reference into the input, because record_other_output looks up the symbol at this position
  // while `take` runs. It starts at -1, so the first symbol to consume is at 0.
  std::ptrdiff_t& position = context.input->position;
  position = -1;

  for (const LABEL_ID label : context.path_labels->items()) {
    const LABEL_ID symbol = input_side.symbols[label];
    const LABEL_ID next = position + 1 < std::ssize(input) ? input[position + 1] : NO_LABEL;
    LABEL_ID consumed = EPSILON;
    // On input a b, a path of a, an arc with EPSILON on the input side, and b consumes a, EPSILON,
    // b and leaves the position at 0, 0, 1.
    if (input_side.visible[label] != EPSILON) {
      consumed = next;
      ++position;
    } else if (symbol != EPSILON && symbol != ALTCHAIN) {
      // An invisible symbol such as a flag diacritic normally consumes nothing. If the input
      // spells out that same symbol, the position must step over it, or later arcs would be paired
      // one symbol too early.
      if (symbol == next) ++position;
      if (flag_pairing == FlagPairing::itself) consumed = symbol;
    }
    if (!take(PairedArc{output_side.symbols[label], consumed, label})) return false;
  }
  return true;
}

bool writes_whole_label(PairedArc arc, const APPLY_CONTEXT& context) {
  return context.output_side == Side::both && (arc.consumed != arc.output || label_of(arc.label).is_tuple());
}

// An arc that is OTHER on both sides copies what it read.
LABEL_ID or_consumed(PairedArc arc, LABEL_ID symbol) { return arc.label == OTHER ? arc.consumed : symbol; }

bool copy_path(APPLY_CONTEXT& context, Appender append) {
  const NETWORK& net = *context.network;
  // Recording OTHER grows vectors, so running out of memory has to be caught around the whole
  // copy.
  return allocating("record_other_output", [&] {
    if (net.flags.has(NetFlag::compacted)) return copy_path_compacted(context, append);
    return net.vector_heap ? copy_path_vectorized(context, append) : copy_path_linked(context, append);
  });
}

// Unless OTHER, whole labels or flag diacritics are written, a path's output owes nothing to its input: it is
// just the visible symbols of the output side. The target has room for them. Returns false, with the target
// still empty, for any other path.
bool copy_plain_path(const APPLY_CONTEXT& context, LAB_VECTOR& target) {
  const std::span labels = context.path_labels->items();
  if (context.output_side == Side::both || !context.obey_flags) return false;
  const std::span visible(lookup_table(output_side_of(context.direction)).visible);
  // Each symbol is written, but the end moves only past visible ones: a, EPSILON, b leaves a b
  // with length 2. EPSILON is written too, so the target needs a slot for every label. The length
  // is set last, which keeps the target empty when OTHER turns up midway.
  LABEL_ID* end = target.slots.data();
  for (const LABEL_ID label : labels) {
    if (visible[label] == OTHER) return false;
    *end = visible[label];
    end += visible[label] != EPSILON;
  }
  target.length = end - target.slots.data();
  return true;
}

// Valid only after ASSURE_IO_SEQ_TABLE_SPACE, which makes this slot exist and empties it.
IO_SEQUENCE& next_result(const APPLY_CONTEXT& context) {
  return context.results->items[context.results->count];
}

// Follows one path down the solution tree.
class TreePath {
 public:
  explicit TreePath(APPLY_CONTEXT& context) : context_(context), node_(context.solution_tree.get()) {}

  bool add(PairedArc arc) {
    IO_SEQUENCE& result = next_result(context_);
    const std::optional symbol = choose_tree_symbol(arc, context_, result);
    // An arc that writes nothing leaves the path at its node and is no failure.
    return !symbol || (solution_tree_child(*symbol, node_) && lab_vector_push(result.symbols, *symbol) > 0);
  }

  // Returns whether no result has ended here before.
  bool finish() {
    // Two paths that both write a b end at the same node. The first marks it and counts; the
    // second finds the mark, returns false and is not counted.
    const bool is_new = !node_->flags.has(StateFlag::final);
    node_->flags.set(StateFlag::final);
    return is_new;
  }

 private:
  const APPLY_CONTEXT& context_;
  STATE* node_;
};

bool add_paired_path(APPLY_CONTEXT& context, FlagPairing flag_pairing) {
  TreePath path(context);
  // A path that breaks off does not reach finish(), so no node is marked as the end of a result.
  return pair_path(context, flag_pairing, [&](PairedArc arc) { return path.add(arc); }) && path.finish();
}

bool add_path(APPLY_CONTEXT& context) {
  const NETWORK& net = *context.network;
  if (net.flags.has(NetFlag::left_bimachine) && context.second_network &&
      context.second_network->flags.has(NetFlag::right_bimachine)) {
    return add_path_bimachine(context);
  }
  // Tested before the storage forms, because a reduced label set calls for its own flag pairing
  // whichever form the network has.
  if (net.flags.has(NetFlag::reduced_label_set)) return add_path_reduced(context);
  if (net.flags.has(NetFlag::compacted)) return add_path_compacted(context);
  return net.vector_heap ? add_path_vectorized(context) : add_path_standard(context);
}

// Into the result table's sequence at its count.
bool copy_result(APPLY_CONTEXT& context) {
  if (!ASSURE_IO_SEQ_TABLE_SPACE(*context.results)) return false;
  // Taken after the table has been assured, since growing it moves the sequences.
  LAB_VECTOR& symbols = next_result(context).symbols;
  if (!ASSURE_LAB_VECT_SPACE(symbols, context.path_labels->length)) return false;
  // The plain copy leaves the symbols empty when it declines, so the general copy can start on the
  // same sequence.
  return copy_plain_path(context, symbols) || copy_path(context, append_to_result_sequence);
}

}  // namespace

void collect_io_sequence(APPLY_CONTEXT& context) {
  if (copy_result(context)) ++context.results->count;
}

void add_to_solution_tree(APPLY_CONTEXT& context) {
  if (!ASSURE_IO_SEQ_TABLE_SPACE(*context.results)) return;
  if (!context.solution_tree) context.solution_tree.reset(ALLOC_STATE());
  if (context.solution_tree && allocating("record_other_output", [&] { return add_path(context); })) {
    ++context.results->count;
  }
}

// Does nothing, as the calls themselves are counted in the context's result_count.
void count_path(APPLY_CONTEXT&) {}

// The count is not raised, so each offer reuses the same slot and the sink must copy what it wants
// to keep. When take returns true, the run is marked as ended, provided that the context has an
// owner.
void offer_io_sequence(APPLY_CONTEXT& context) {
  if (copy_result(context) && context.result_sink->take(next_result(context)) && context.owner) {
    context.owner->ended = true;
  }
}

bool collect_cascade_sequence(APPLY_CONTEXT& context) {
  reset_io_sequence(*context.cascade_output);
  return copy_path(context, append_to_cascade_sequence);
}

void prune_solution_tree(APPLY_CONTEXT& context) {
  if (context.solution_tree) prune_solution_tree(*context.solution_tree);
}

std::optional<LABEL_ID> choose_tree_symbol(PairedArc arc, const APPLY_CONTEXT& context, IO_SEQUENCE& target) {
  if (writes_whole_label(arc, context)) return arc.label;
  if (arc.output == EPSILON || arc.output == ALTCHAIN) return std::nullopt;
  if (context.obey_flags && is_flag_symbol(arc.output)) return std::nullopt;
  // Must come before the symbol is pushed: the record takes the current length as the position of
  // the symbol about to be written.
  if (arc.output == OTHER) record_other_output(arc, context, target);
  return or_consumed(arc, arc.output);
}

void record_other_output(PairedArc arc, const APPLY_CONTEXT& context, IO_SEQUENCE& target) {
  if (target.other_count == target.others.size()) {
    note_growth();
    target.others.emplace_back();
  }
  // Taken after the records may have grown, since growth moves them. The record may be an old one,
  // so each field is set anew.
  OtherOutput& output = target.others[target.other_count];
  output.position = target.symbols.length;
  output.stood_for = arc.consumed;
  output.sigmas.clear();
  // The arc wrote OTHER after reading OTHER, but its label is not plain OTHER, so what was read is
  // not passed on. The record names the label's input symbol, or EPSILON if that is OTHER as well.
  if (arc.consumed == OTHER && arc.label != OTHER) {
    const LABEL_ID symbol = side_id(arc.label, input_side_of(context.direction));
    output.stood_for = symbol == OTHER ? EPSILON : symbol;
  } else if (arc.consumed == OTHER) {
    // Plain OTHER passes on what it read, so the record of the input symbol is carried over. One
    // that stood for a with the sigma of level 0 becomes, at level 1, one that stands for a with
    // the sigmas of levels 0 and 1.
    const OtherOutput* earlier = context.input->other_at(context.input->position);
    output.stood_for = earlier ? earlier->stood_for : DUMMY_SYMBOL;
    copy_sigmas_of_input_position(context, output);
  }
  add_sigma_at_output_position(context, output);
  ++target.other_count;
}

void copy_sigmas_of_input_position(const APPLY_CONTEXT& context, OtherOutput& output) {
  if (const OtherOutput* earlier = context.input->other_at(context.input->position)) {
    output.sigmas.insert(output.sigmas.end(), earlier->sigmas.begin(), earlier->sigmas.end());
  }
}

void add_sigma_at_output_position(const APPLY_CONTEXT& context, OtherOutput& output) {
  output.sigmas.push_back(context.sigma);
}

bool append_output_symbol(PairedArc arc, const APPLY_CONTEXT& context, IO_SEQUENCE& target) {
  const std::optional symbol = choose_tree_symbol(arc, context, target);
  // choose_tree_symbol has already put the consumed symbol in place of OTHER, except where it
  // returned a whole label; this covers that case.
  return !symbol || lab_vector_push(target.symbols, or_consumed(arc, *symbol)) > 0;
}

bool append_to_result_sequence(PairedArc arc, APPLY_CONTEXT& context) {
  return append_output_symbol(arc, context, next_result(context));
}

bool append_to_cascade_sequence(PairedArc arc, APPLY_CONTEXT& context) {
  return append_output_symbol(arc, context, *context.cascade_output);
}

bool copy_path_linked(APPLY_CONTEXT& context, Appender append) {
  // With whole labels, a flag that pairs with itself equals its own output, so writes_whole_label
  // is false for it and an obeyed flag is left out. Paired with EPSILON it would differ and be
  // written.
  return pair_path(context, pairs_with_itself_if(!context.obey_flags || context.output_side == Side::both),
                   [&](PairedArc arc) { return append(arc, context); });
}

bool copy_path_compacted(APPLY_CONTEXT& context, Appender append) {
  return pair_path(context, pairs_with_itself_if(!context.obey_flags),
                   [&](PairedArc arc) { return append(arc, context); });
}

bool add_path_standard(APPLY_CONTEXT& context) {
  return add_paired_path(context, pairs_with_itself_if(!context.obey_flags));
}

// Pairs flags with EPSILON even when they are not obeyed, unlike add_path_standard.
bool add_path_reduced(APPLY_CONTEXT& context) { return add_paired_path(context, FlagPairing::epsilon); }

bool add_path_bimachine(APPLY_CONTEXT& context) {
  const std::span labels = context.path_labels->items();
  TreePath path(context);
  for (std::size_t k = 0; k < labels.size(); ++k) {
    // The labels run against the input: labels x, y, z on input a, b, c pair as z with a, y with
    // b, x with c. A position past the end of the input gives DUMMY_SYMBOL.
    LABEL_ID consumed = NO_LABEL;
    lab_vector_element(context.input->symbols, consumed, k);
    if (consumed == NO_LABEL) consumed = DUMMY_SYMBOL;
    if (!path.add({labels[labels.size() - 1 - k], consumed, consumed})) return false;
  }
  return path.finish();
}

}  // namespace fsm
