// Turns the current path of a context into output. Each label of the path is paired with the input symbol
// that it consumed, and the pair gives at most one output symbol. Whatever returns a bool here returns false
// when out of memory.

#pragma once

#include <optional>

#include "fsm/apply/context.h"

namespace fsm {

// Takes the results of a run one at a time, in the order in which they are found, where a result table would
// hold them all.
class ResultSink {
 public:
  // The result is valid only during the call. Returns whether the run may end here.
  virtual bool take(const IO_SEQUENCE& result) = 0;

 protected:
  ~ResultSink() = default;
};

// Output functions. The first adds every path to the result table. The second adds each distinct output once,
// to the solution tree and the result table. The third leaves only the counts of a run. The fourth hands
// each path's output to the context's sink, in one sequence of the result table that it reuses, and ends the
// run when the sink says so.
void collect_io_sequence(APPLY_CONTEXT& context);
void add_to_solution_tree(APPLY_CONTEXT& context);
void count_path(APPLY_CONTEXT& context);
void offer_io_sequence(APPLY_CONTEXT& context);

// Makes the path's output the context's cascade output.
bool collect_cascade_sequence(APPLY_CONTEXT& context);

void prune_solution_tree(APPLY_CONTEXT& context);

struct PairedArc {
  LABEL_ID output;    // The label's output side.
  LABEL_ID consumed;  // EPSILON when it consumed nothing.
  LABEL_ID label;
};

// The symbol that the arc writes, if any. When that comes from OTHER, the target is told what it stood for.
// Throws std::bad_alloc.
std::optional<LABEL_ID> choose_tree_symbol(PairedArc arc, const APPLY_CONTEXT& context, IO_SEQUENCE& target);
void record_other_output(PairedArc arc, const APPLY_CONTEXT& context, IO_SEQUENCE& target);
void copy_sigmas_of_input_position(const APPLY_CONTEXT& context, OtherOutput& output);
void add_sigma_at_output_position(const APPLY_CONTEXT& context, OtherOutput& output);

using Appender = bool (*)(PairedArc arc, APPLY_CONTEXT& context);
bool append_output_symbol(PairedArc arc, const APPLY_CONTEXT& context, IO_SEQUENCE& target);
bool append_to_result_sequence(PairedArc arc, APPLY_CONTEXT& context);
bool append_to_cascade_sequence(PairedArc arc, APPLY_CONTEXT& context);

// The traversal hands over the path as labels whatever the network's form, so the copiers differ only in that
// a compacted network's flag diacritics are written when whole labels are, and the adders hardly at all.
bool copy_path_linked(APPLY_CONTEXT& context, Appender append);
bool copy_path_compacted(APPLY_CONTEXT& context, Appender append);
inline constexpr auto& copy_path_vectorized = copy_path_linked;

// These add the path to the tree, and to the result table's sequence at its count. They return whether it is
// new.
bool add_path_standard(APPLY_CONTEXT& context);
inline constexpr auto& add_path_compacted = add_path_standard;
inline constexpr auto& add_path_vectorized = add_path_standard;
bool add_path_reduced(APPLY_CONTEXT& context);
// A bimachine's path labels are its output symbols, last first.
bool add_path_bimachine(APPLY_CONTEXT& context);

}  // namespace fsm
