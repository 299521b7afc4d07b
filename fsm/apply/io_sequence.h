// The symbols of one input or one output. The makers return null on failure.

#pragma once

#include "fsm/model/alphabet.h"
#include "fsm/model/label_vector.h"

namespace fsm {

// What is known of a symbol that came out of an OTHER arc, so that the next network of a cascade does not
// take it for one that it cannot be.
struct OtherOutput {
  std::size_t position;
  LABEL_ID stood_for;                   // The symbol that was read.
  std::vector<const ALPHABET*> sigmas;  // Those of the networks whose OTHER it passed through.
};

struct IO_SEQUENCE {
  explicit IO_SEQUENCE(std::size_t capacity) : symbols(capacity, NO_LABEL) {}

  // Null for a position that no OTHER produced.
  const OtherOutput* other_at(std::size_t index) const;

  std::ptrdiff_t position = -1;  // While a path is copied: the last symbol that has been paired with an arc.
  LAB_VECTOR symbols;
  // In the order of their positions. Those past the count are kept, so that reusing them allocates nothing.
  std::vector<OtherOutput> others;
  std::size_t other_count = 0;
};

IO_SEQUENCE* MAKE_IO_SEQUENCE(int capacity);
void free_io_sequence(IO_SEQUENCE* sequence);
inline void reset_io_sequence(IO_SEQUENCE& sequence) {
  sequence.position = -1;
  reset_lab_vector(sequence.symbols);
  sequence.other_count = 0;
}
// Resets the sequence and gives back what it grew beyond `most` symbols, and beyond a few records of OTHER.
void shrink_io_sequence(IO_SEQUENCE& sequence, std::size_t most);

// One sequence for each result. Those past the count are kept for the next run, up to a bound.
struct IO_SEQ_TABLE {
  static constexpr std::size_t kFirstCapacity = 5;
  static constexpr std::size_t kSequenceLength = 20;
  // What shrink_io_seq_table keeps: enough for the results of an ordinary word.
  static constexpr std::size_t kKeptCapacity = 64;
  static constexpr std::size_t kKeptLength = 256;

  std::span<const IO_SEQUENCE> used() const { return {items.data(), count}; }

  std::size_t count = 0;
  std::vector<IO_SEQUENCE> items{kFirstCapacity, IO_SEQUENCE(kSequenceLength)};
};

IO_SEQ_TABLE* MAKE_IO_SEQ_TABLE();
void free_io_seq_table(IO_SEQ_TABLE* table);
void reset_io_seq_table(IO_SEQ_TABLE& table);
// Resets the table and gives back what it grew beyond the kept capacity and length. It looks only at the
// sequences of the last run, so it comes after each run, before anything else resets the table. Needs no
// memory that may be gone: a table whose first sequences cannot be made again is left with none, and grows
// at its next use.
void shrink_io_seq_table(IO_SEQ_TABLE& table);
// Makes the sequence at the count exist and be empty. Returns false when out of memory.
bool ASSURE_IO_SEQ_TABLE_SPACE(IO_SEQ_TABLE& table);

// One line for each sequence in use.
void print_io_seq_table(const IO_SEQ_TABLE& table, std::FILE* stream, bool escape);

}  // namespace fsm
