/*
 * Builds the contexts through which networks are applied, readies them for an input and gives
 * their memory back. Creating a vector puts the networks in the order of their levels, refuses
 * bimachines and builds one context after another, each linked to the level before it; if one
 * fails, those already made are dropped. Within a level the label set is completed first, because
 * preparation then reads the network's flags to choose a match table and a flag register. The two
 * readers supply symbols, one from text and the other from symbols already in the context's input.
 */
#include "fsm/apply/context.h"

#include <utility>

#include "fsm/apply/output.h"
#include "fsm/apply/traversal.h"
#include "fsm/model/flag_diacritics.h"
#include "fsm/model/label_sets.h"
#include "fsm/model/network_alphabets.h"

namespace fsm {
namespace {

constexpr int kVectorCapacity = 80;
constexpr int kSequenceCapacity = 10;
// Initialization assures this much room and shrinking keeps as much, so both must use the same
// bound; a lower one in shrinking would take back what initialization provided.
constexpr std::size_t kInputRoom = 2000;
// What a context keeps of its records between runs, in slots of each: room for the paths, agendas and
// outputs of any word that the layer above takes.
constexpr std::size_t kKeptSlots = 1024;

template <class T, class Reset, class... Arguments>
bool make_or_reset(std::unique_ptr<T>& field, Reset reset, T* (*make)(Arguments...), Arguments... arguments) {
  if (field) {
    reset(*field);
  } else {
    field.reset(make(arguments...));
  }
  // Null here means that the maker failed, since resetting keeps the record.
  return field != nullptr;
}

bool make_or_reset(std::unique_ptr<VECTOR>& field) {
  return make_or_reset(
      field, [](VECTOR& vector) { vector.length = 0; }, MAKE_VECTOR, kVectorCapacity);
}
bool make_or_reset(std::unique_ptr<LAB_VECTOR>& field) {
  return make_or_reset(field, reset_lab_vector, MAKE_LAB_VECTOR, kVectorCapacity);
}
bool make_or_reset(std::unique_ptr<LAB_VECTOR_RING>& field) {
  return make_or_reset(field, reset_lab_vector_ring, MAKE_LAB_VECTOR_RING);
}
bool make_or_reset(std::unique_ptr<LAB_VECTOR_TABLE>& field) {
  return make_or_reset(field, reset_lab_vector_table, MAKE_LAB_VECTOR_TABLE);
}
bool make_or_reset(std::unique_ptr<IO_SEQUENCE>& field) {
  return make_or_reset(field, reset_io_sequence, MAKE_IO_SEQUENCE, kSequenceCapacity);
}
bool make_or_reset(std::unique_ptr<IO_SEQ_TABLE>& field) {
  return make_or_reset(field, reset_io_seq_table, MAKE_IO_SEQ_TABLE);
}
bool make_or_reset(std::unique_ptr<STRING_BUFFER>& field) {
  return make_or_reset(field, RESET_STRING_BUFFER, MAKE_STRING_BUFFER);
}

template <class... Fields>
bool make_or_reset_all(Fields&... fields) {
  // The fold stops at the first field that cannot be made, so the fields after it are neither made
  // nor emptied.
  return (make_or_reset(fields) && ...);
}

void refuse_bimachines(std::span<NETWORK* const> nets) {
  for (std::size_t i = 0; i < nets.size(); ++i) {
    const bool left = nets[i]->flags.has(NetFlag::left_bimachine);
    if (!left && !nets[i]->flags.has(NetFlag::right_bimachine)) continue;
    // Either half may come first, because the list has been reversed when applying up: left, right
    // becomes right, left. Both orders must be recognised as a pair and not reported as a lone
    // half.
    const NetFlag partner = left ? NetFlag::right_bimachine : NetFlag::left_bimachine;
    if (i + 1 < nets.size() && nets[i + 1]->flags.has(partner)) {
      print_and_exit("net vector contains a bimachine, which cannot be applied");
    }
    print_and_exit(left ? "net vector contains bimachine with only left net"
                        : "net vector contains bimachine with only right net");
  }
}

// What was worked out from the arcs knows only the representatives of a reduced label set.
bool adopt_full_label_set(NETWORK& net) {
  const ALPHABET* labels = RESTORE_LABEL_SET(net);
  bool complete = labels != nullptr;
  for_each_member(labels, [&](LABEL_ID label) {
    for (const Side side : {Side::upper, Side::lower}) {
      // After one failed addition `complete` stays false and no more labels are added.
      complete = complete && alph_add_label(net.sigma, side_id(label, side));
      // prepare_apply_context reads these bits to decide whether the input side needs a flag
      // register, so they must be set before it runs.
      if (is_flag_symbol(side_id(label, side))) net.flags.set(flags_on(side));
    }
  });
  return complete;
}

bool add_level(APPLY_CONTEXT_VECTOR& vector, NETWORK& net, APPLY_DIRECTION direction, bool obey_flags) {
  std::unique_ptr<APPLY_CONTEXT> context(INITIALIZE_APPLY_CONTEXT(nullptr));
  if (!context || !LABEL_TO_BINARY(SIGMA(net))) return false;
  if (net.flags.has(NetFlag::reduced_label_set) && !adopt_full_label_set(net)) return false;

  context->network = &net;
  context->owner = &vector;
  context->direction = direction;
  context->output_side = output_side_of(direction);
  context->obey_flags = obey_flags;
  context->sigma = net.sigma;
  // For the levels that feed another one; create_apply_context_vector replaces it on the last. Of
  // three levels, 0 and 1 keep it.
  context->output_function = recurse_depth_1st_apply;
  if (!vector.contexts.empty()) {
    // This context is not in the vector yet, so last() is still the level before.
    context->previous_sigma = vector.last().sigma;
    context->input_reader = read_previous_level_symbol;
  }
  // Two levels on one network would share the register kept there, and flags set by one would show
  // in the other. The first use keeps the network's register, and each later use gets its own.
  if (std::ranges::any_of(vector.contexts, [&](const auto& earlier) { return earlier->network == &net; })) {
    context->own_flag_register.reset(make_flag_register());
    if (!context->own_flag_register) return false;
  }
  // Reads the network, direction, obey_flags and own register set above, so it comes after them
  // all.
  if (!prepare_apply_context(*context)) return false;
  vector.contexts.push_back(std::move(context));
  return true;
}

}  // namespace

// Given null, it makes a context and calls itself on it; if a record cannot be made, that new
// context is destroyed. A context that was passed in stays with its caller even when null is
// returned.
APPLY_CONTEXT* INITIALIZE_APPLY_CONTEXT(APPLY_CONTEXT* context) {
  if (!context) {
    std::unique_ptr made =
        allocating("INITIALIZE_APPLY_CONTEXT", [] { return std::make_unique<APPLY_CONTEXT>(); });
    return made && INITIALIZE_APPLY_CONTEXT(made.get()) ? made.release() : nullptr;
  }
  context->previous_sigma = nullptr;
  context->result_count = 0;
  // The names bind by position, so they must follow the order of the fields in ScratchSpace.
  auto& [pointers, labels, ring, label_tables, sequences, text] = context->scratch;
  // The order matters: the input must be known to exist before its symbols are given room.
  const bool complete =
      make_or_reset_all(context->input, context->path_labels, context->cascade_output, context->results) &&
      make_or_reset_all(pointers, labels[0], labels[1], labels[2], ring, label_tables[0], label_tables[1],
                        sequences, text) &&
      ASSURE_LAB_VECT_SPACE(context->input->symbols, kInputRoom);
  return complete ? context : nullptr;
}

bool prepare_apply_context(APPLY_CONTEXT& context) {
  NETWORK& net = *context.network;
  const Side side = input_side_of(context.direction);
  // Cleared first, so that nothing chosen for an earlier network or direction remains after an
  // early return.
  context.match_table = nullptr;
  context.flag_register = nullptr;
  if (net.vector_heap && !MAKE_RANGE_MAP(net, side)) return false;
  if (net.flags.has(NetFlag::reduced_label_set)) {
    context.match_table = get_match_table(net, side);
    if (!context.match_table) return false;
  }
  // Only the side that is read counts. Applying down, a network with flags on its lower side alone
  // gets no register, and that is a success.
  if (!context.obey_flags || !net.flags.has(flags_on(side))) return true;
  if (!net.flag_register) net.flag_register = make_flag_register();
  context.flag_register = context.own_flag_register ? context.own_flag_register.get() : net.flag_register;
  return context.flag_register != nullptr;
}

// The cursor and parse table stay as they were, so a new text still needs set_context_input.
void reset_apply_context(APPLY_CONTEXT& context) {
  reset_io_sequence(*context.input);
  reset_io_seq_table(*context.results);
  prune_solution_tree(context);
  context.input_position = 0;
  context.result_count = 0;
}

void free_apply_context(APPLY_CONTEXT* context) { delete context; }

namespace {

// The scratch space is left alone, since nothing of the system fills it.
void shrink_apply_context(APPLY_CONTEXT& context) {
  // Must precede the reset, which brings the count to 0. After three results, four sequences are
  // to be looked at; with the count already at 0, only the first would be.
  shrink_io_seq_table(*context.results);
  reset_apply_context(context);
  shrink_io_sequence(*context.input, kInputRoom);
  shrink_io_sequence(*context.cascade_output, kKeptSlots);
  context.path_labels->shrink(kKeptSlots, NO_LABEL);
  context.search.arc_stack.shrink(kKeptSlots);
  context.search.agenda.shrink(kKeptSlots);
  context.search.found.shrink(kKeptSlots);
}

}  // namespace

APPLY_CONTEXT_VECTOR* create_apply_context_vector(const NV& nv, OutputFunction output_function,
                                                  APPLY_DIRECTION direction, const APPLY_CONTEXT& model) {
  return allocating("create_apply_context_vector", [&]() -> APPLY_CONTEXT_VECTOR* {
    NV levels = nv;
    // Reverses the local list: networks A, B, C become levels C, B, A.
    if (direction == APPLY_DIRECTION::up) REVERSE_NV(&levels);
    refuse_bimachines(levels.nets);
    auto vector = std::make_unique<APPLY_CONTEXT_VECTOR>();
    for (NETWORK* net : levels.nets) {
      if (!add_level(*vector, *net, direction, model.obey_flags)) return nullptr;
    }
    if (!vector->contexts.empty()) vector->last().output_function = output_function;
    return vector.release();
  });
}

APPLY_CONTEXT_VECTOR* remake_apply_context_vector(APPLY_CONTEXT& model, OutputFunction output_function) {
  // The owner is null before the old vector is freed, so if the new one cannot be made or a
  // bimachine throws, the template is not left pointing at freed memory.
  free_apply_context_vector(std::exchange(model.owner, nullptr));
  return model.owner =
             create_apply_context_vector(*model.network_vector, output_function, model.direction, model);
}

void reset_apply_context_vector(APPLY_CONTEXT_VECTOR& vector) {
  for (const std::unique_ptr<APPLY_CONTEXT>& context : vector.contexts) reset_apply_context(*context);
}

void shrink_grown_apply_contexts(APPLY_CONTEXT_VECTOR& vector) {
  for (const std::unique_ptr<APPLY_CONTEXT>& context : vector.contexts) shrink_apply_context(*context);
  // Taken after the shrinking, so growth noted up to here does not cause another pass. The count
  // is not kept per vector, so growth elsewhere does cause one.
  vector.shrunk_at = growth_count();
}

void free_apply_context_vector(APPLY_CONTEXT_VECTOR* vector) { delete vector; }

SelectedTables select_lookup_tables(APPLY_DIRECTION direction) {
  if (!MAKE_LOOKUP_TABLES()) return {};
  return {&lookup_table(input_side_of(direction)), &lookup_table(output_side_of(direction))};
}

// Symbols read from an earlier text are not removed here; reset_apply_context does that and has to
// come first.
bool set_context_input(APPLY_CONTEXT& context, const char* text) {
  context.input_cursor = text;
  context.input_reader = read_input_symbol;
  context.input_position = 0;
  return set_context_parse_table(context);
}

ReadResult read_input_symbol(LABEL_ID& symbol, APPLY_CONTEXT& context) {
  if (!context.parse_table) return ReadResult::failed;
  const auto* cursor = static_cast<const char*>(context.input_cursor);
  const ReadResult result = match_longest_symbol(cursor, *context.parse_table, symbol);
  // Stored back whatever the result, so the next call goes on from where the matching left the
  // cursor.
  context.input_cursor = cursor;
  return result;
}

// Leaves input_position alone; the caller moves it. With three symbols, positions 0 to 2 give them
// and position 3 gives NO_LABEL, so this reader never fails.
ReadResult read_previous_level_symbol(LABEL_ID& symbol, APPLY_CONTEXT& context) {
  const std::span symbols = context.input->symbols.items();
  symbol = context.input_position < symbols.size() ? symbols[context.input_position] : NO_LABEL;
  return ReadResult::symbol;
}

}  // namespace fsm
