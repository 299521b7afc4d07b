/*
 * Makes, empties, shrinks and prints the symbol sequences and the table that holds one for each
 * result. The slot at a table's count is working space: it is made ready there, filled by the
 * caller, and becomes a result only when the caller raises the count.
 */
#include "fsm/apply/io_sequence.h"

#include "fsm/support/io.h"

namespace fsm {
namespace {

// Records of OTHER that a sequence keeps room for: a result rarely has more.
constexpr std::size_t kKeptOthers = 16;

}  // namespace

const OtherOutput* IO_SEQUENCE::other_at(std::size_t index) const {
  // Records past the count hold positions of earlier runs, which would upset the order that the
  // binary search relies on.
  const std::span used(others.data(), other_count);
  const auto other = std::ranges::lower_bound(used, index, {}, &OtherOutput::position);
  return other != used.end() && other->position == index ? &*other : nullptr;
}

IO_SEQUENCE* MAKE_IO_SEQUENCE(int capacity) {
  check_positive_length(capacity, "MAKE_IO_SEQUENCE");
  return allocating("MAKE_IO_SEQUENCE", [&] { return new IO_SEQUENCE(std::max(capacity, 1)); });
}

void free_io_sequence(IO_SEQUENCE* sequence) { delete sequence; }

IO_SEQ_TABLE* MAKE_IO_SEQ_TABLE() {
  return allocating("MAKE_IO_SEQ_TABLE", [] { return new IO_SEQ_TABLE; });
}

void free_io_seq_table(IO_SEQ_TABLE* table) { delete table; }

void shrink_io_sequence(IO_SEQUENCE& sequence, std::size_t most) {
  reset_io_sequence(sequence);
  sequence.symbols.shrink(most, NO_LABEL);
  // Swapping with an empty vector frees the storage; clearing would keep it.
  if (sequence.others.size() > kKeptOthers) std::vector<OtherOutput>().swap(sequence.others);
}

// Leaves the slot at the count alone, though a dropped path may have filled it;
// ASSURE_IO_SEQ_TABLE_SPACE empties it before its next use.
void reset_io_seq_table(IO_SEQ_TABLE& table) {
  while (table.count > 0) reset_io_sequence(table.items[--table.count]);
}

void shrink_io_seq_table(IO_SEQ_TABLE& table) {
  // A run fills the sequences up to the count, and the one at the count with a path that it did not keep.
  const std::size_t used = std::min(table.count + 1, table.items.size());
  table.count = 0;
  // Past 64 sequences the whole table is replaced by the first 5, which drops long sequences with
  // it.
  if (table.items.size() > IO_SEQ_TABLE::kKeptCapacity) {
    std::vector<IO_SEQUENCE>().swap(table.items);
    try {
      table.items.resize(IO_SEQ_TABLE::kFirstCapacity, IO_SEQUENCE(IO_SEQ_TABLE::kSequenceLength));
    } catch (const std::bad_alloc&) {
      table.items.clear();
    }
    return;
  }
  for (IO_SEQUENCE& sequence : std::span(table.items).first(used))
    shrink_io_sequence(sequence, IO_SEQ_TABLE::kKeptLength);
}

bool ASSURE_IO_SEQ_TABLE_SPACE(IO_SEQ_TABLE& table) {
  if (table.count < table.items.size()) {
    reset_io_sequence(table.items[table.count]);
    return true;
  }
  // Makes the next shrink_apply_context_vector do its work.
  note_growth();
  return allocating("ASSURE_IO_SEQ_TABLE_SPACE", [&] {
    // Grows 5, 10, 20 and so on; a table left with no sequences starts at 5 again.
    table.items.resize(std::max(2 * table.items.size(), IO_SEQ_TABLE::kFirstCapacity),
                       IO_SEQUENCE(IO_SEQ_TABLE::kSequenceLength));
  });
}

void print_io_seq_table(const IO_SEQ_TABLE& table, std::FILE* stream, bool escape) {
  for (const IO_SEQUENCE& sequence : table.used()) {
    print_lab_vector(sequence.symbols, stream, escape);
    io_fprintf(stream, "\n");
  }
}

}  // namespace fsm
