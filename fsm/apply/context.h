// An apply context holds all it takes to apply one network in one direction; a context vector has one for
// each level of a cascade. Both are made once and only reset between inputs.
//
// To apply a text: reset_apply_context_vector, set_context_input on the first context, apply_context_vector
// (traversal.h), then read the result table or the solution tree of the last context.

#pragma once

#include <cstdint>

#include "fsm/apply/io_sequence.h"
#include "fsm/apply/moves.h"
#include "fsm/apply/solution_tree.h"
#include "fsm/lookup/lookup_tables.h"
#include "fsm/lookup/match_table.h"
#include "fsm/lookup/parse_table.h"
#include "fsm/model/network_vector.h"

namespace fsm {

enum class APPLY_DIRECTION { down, up };  // Down reads the upper side and writes the lower.

constexpr Side input_side_of(APPLY_DIRECTION direction) {
  return direction == APPLY_DIRECTION::down ? Side::upper : Side::lower;
}
constexpr Side output_side_of(APPLY_DIRECTION direction) {
  return direction == APPLY_DIRECTION::down ? Side::lower : Side::upper;
}

struct APPLY_CONTEXT;
struct APPLY_CONTEXT_VECTOR;
class PathFilter;
class ResultSink;

// Gives the symbol at the input position, NO_LABEL at the end. A result of `failed` ends the run.
using InputReader = ReadResult (*)(LABEL_ID& symbol, APPLY_CONTEXT& context);
// Called for each path that ends in a final state just as the input ends.
using OutputFunction = void (*)(APPLY_CONTEXT& context);

// Room for readers and output functions to work in. The library only empties it.
struct ScratchSpace {
  std::unique_ptr<VECTOR> pointers;
  std::unique_ptr<LAB_VECTOR> labels[3];
  std::unique_ptr<LAB_VECTOR_RING> ring;
  std::unique_ptr<LAB_VECTOR_TABLE> label_tables[2];
  std::unique_ptr<IO_SEQ_TABLE> sequences;
  std::unique_ptr<STRING_BUFFER> text;
};

struct APPLY_CONTEXT {
  // What is applied, and how.
  NETWORK* network = nullptr;
  NETWORK* second_network = nullptr;  // The right net of a bimachine.
  NV* network_vector = nullptr;       // Only in a template from which context vectors are made.
  APPLY_CONTEXT_VECTOR* owner = nullptr;
  APPLY_DIRECTION direction = APPLY_DIRECTION::down;
  Side output_side = Side::lower;  // `both` writes whole labels.
  bool obey_flags = false;         // Otherwise flag diacritics are crossed freely and written out.
  const ALPHABET* sigma = nullptr;
  const ALPHABET* previous_sigma = nullptr;  // That of the level before.

  // Set by prepare_apply_context.
  const MATCH_TABLE* match_table = nullptr;
  ALPHABET* flag_register = nullptr;  // Null unless flags are obeyed and the input side has some.
  OwnedAlphabet own_flag_register;    // For a network that an earlier level is using too.

  // The input.
  InputReader input_reader = nullptr;
  const PARSE_TABLE* parse_table = nullptr;
  const void* input_cursor = nullptr;  // In a text of the reader's kind.
  std::size_t input_position = 0;
  std::unique_ptr<IO_SEQUENCE> input;  // The symbols read so far, the end mark included.

  // The search.
  SearchSpace search;
  std::unique_ptr<LAB_VECTOR> path_labels;  // Of the path that the output function is called for.
  PathFilter* path_filter = nullptr;        // Set by the caller for a run, or null (path_filter.h).

  // The output.
  OutputFunction output_function = nullptr;
  ResultSink* result_sink = nullptr;  // Set by the caller for a run of offer_io_sequence (output.h).
  std::size_t result_count = 0;       // Calls of the output function in the last run.
  std::unique_ptr<IO_SEQUENCE> cascade_output;
  std::unique_ptr<IO_SEQ_TABLE> results;
  Owner<STATE, free_solution_subtree> solution_tree;

  ScratchSpace scratch;
};

struct APPLY_CONTEXT_VECTOR {
  static constexpr int kNotRunning = -1;

  APPLY_CONTEXT& first() const { return *contexts.front(); }
  APPLY_CONTEXT& last() const { return *contexts.back(); }

  std::vector<std::unique_ptr<APPLY_CONTEXT>> contexts;
  int current_level = kNotRunning;
  std::size_t total = 0;  // Calls of the last level's output function in the last run.
  bool ended = false;     // An output function has ended the run before the search was done.
  // The growth_count() of the last shrink; when it is the same, no record of the contexts has grown since.
  static constexpr std::size_t kNeverShrunk = SIZE_MAX;
  std::size_t shrunk_at = kNeverShrunk;
};

// Makes or empties the records of a context, itself made when null is given. Returns null on failure.
APPLY_CONTEXT* INITIALIZE_APPLY_CONTEXT(APPLY_CONTEXT* context);
// Fetches the tables and the flag register that the network calls for. Returns false on failure.
bool prepare_apply_context(APPLY_CONTEXT& context);
// Forgets the last input and its results.
void reset_apply_context(APPLY_CONTEXT& context);
void free_apply_context(APPLY_CONTEXT* context);

// Level 0 is the first network when applying down and the last when applying up. Of the template, only
// obey_flags is read. Returns null on failure; a bimachine throws Error.
APPLY_CONTEXT_VECTOR* create_apply_context_vector(const NV& nv, OutputFunction output_function,
                                                  APPLY_DIRECTION direction, const APPLY_CONTEXT& model);
// Replaces the template's owner by a new vector for its networks and direction.
APPLY_CONTEXT_VECTOR* remake_apply_context_vector(APPLY_CONTEXT& model, OutputFunction output_function);
void reset_apply_context_vector(APPLY_CONTEXT_VECTOR& vector);
// Gives back what the records of the contexts grew beyond a small bound in the last run, results and
// solution trees among them. So it comes after every run, once its results have been read. When nothing has
// grown since it last came, it costs one comparison.
void shrink_grown_apply_contexts(APPLY_CONTEXT_VECTOR& vector);
inline void shrink_apply_context_vector(APPLY_CONTEXT_VECTOR& vector) {
  if (vector.shrunk_at != growth_count()) shrink_grown_apply_contexts(vector);
}
// Contexts must go before the library is reclaimed.
void free_apply_context_vector(APPLY_CONTEXT_VECTOR* vector);

struct SelectedTables {
  const SideTable* input = nullptr;
  const SideTable* output = nullptr;
};
// Brings the lookup tables up to date. Gives nulls when out of memory.
SelectedTables select_lookup_tables(APPLY_DIRECTION direction);

// Both return false when the network's parse table cannot be made.
inline bool set_context_parse_table(APPLY_CONTEXT& context) {
  context.parse_table = get_parse_table(*context.network, input_side_of(context.direction));
  return context.parse_table != nullptr;
}
// The text must be terminated and outlive the run.
bool set_context_input(APPLY_CONTEXT& context, const char* text);

// The reader for 8-bit text, and the one for the levels after the first.
ReadResult read_input_symbol(LABEL_ID& symbol, APPLY_CONTEXT& context);
ReadResult read_previous_level_symbol(LABEL_ID& symbol, APPLY_CONTEXT& context);

}  // namespace fsm
