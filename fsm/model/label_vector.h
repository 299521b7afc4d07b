// Sequences of label ids. The makers return null on failure, and whatever grows a vector returns false or 0.

#pragma once

#include "fsm/model/label.h"
#include "fsm/support/vector.h"

namespace fsm {

// The slots that were never used hold NO_LABEL.
using LAB_VECTOR = GrowingArray<LABEL_ID>;

struct LAB_VECTOR_ITERATOR {
  const LAB_VECTOR& vector;
  std::size_t position = 0;
};

LAB_VECTOR* MAKE_LAB_VECTOR(int capacity);
void free_lab_vector(LAB_VECTOR* vector);
inline void reset_lab_vector(LAB_VECTOR& vector) { vector.length = 0; }

// Makes room for that many more ids.
inline bool ASSURE_LAB_VECT_SPACE(LAB_VECTOR& vector, std::size_t more) {
  return vector.reserve(vector.length + more, "ASSURE_LAB_VECT_SPACE", NO_LABEL);
}

// Both return the new length.
inline std::size_t lab_vector_push(LAB_VECTOR& vector, LABEL_ID id) {
  if (!ASSURE_LAB_VECT_SPACE(vector, 1)) return 0;
  vector.slots[vector.length] = id;
  return ++vector.length;
}
// The id becomes the last one.
std::size_t set_lab_vector_element(LAB_VECTOR& vector, std::size_t index, LABEL_ID id);
// Counts one more slot as it stands.
bool lab_vector_push_empty(LAB_VECTOR& vector);

// Without such an element these give `absent` and the id DUMMY_SYMBOL.
LabelResult lab_vector_element(const LAB_VECTOR& vector, LABEL_ID& id, std::size_t index);
LabelResult lab_vector_pop(LAB_VECTOR& vector, LABEL_ID& id);
// Returns false for an empty vector.
bool lab_vector_drop(LAB_VECTOR& vector);
// Returns false, and NO_LABEL, at the end.
bool lab_vector_next(LAB_VECTOR_ITERATOR& iterator, LABEL_ID& id);

// Leaves EPSILON out. A null stream is the standard output.
void print_lab_vector(const LAB_VECTOR& vector, std::FILE* stream, bool escape);

struct LAB_VECTOR_TABLE {
  static constexpr std::size_t kCount = 5;
  static constexpr std::size_t kVectorCapacity = 10;

  std::vector<LAB_VECTOR> vectors{kCount, LAB_VECTOR(kVectorCapacity, NO_LABEL)};
  std::size_t used = 0;
};

LAB_VECTOR_TABLE* MAKE_LAB_VECTOR_TABLE();
void reset_lab_vector_table(LAB_VECTOR_TABLE& table);
void free_lab_vector_table(LAB_VECTOR_TABLE* table);

struct LAB_VECTOR_RING {
  std::size_t position = 0;
  std::size_t size = 64;
  LAB_VECTOR vector{100, NO_LABEL};
};

LAB_VECTOR_RING* MAKE_LAB_VECTOR_RING();
void reset_lab_vector_ring(LAB_VECTOR_RING& ring);
void free_lab_vector_ring(LAB_VECTOR_RING* ring);

// The one global list, in which an alphabet's ids are gathered. INIT_LAB_VECTOR makes or empties it.
bool INIT_LAB_VECTOR();
bool ADD_LABEL_VECTOR(LABEL_ID id);
std::span<const LABEL_ID> label_list();
std::size_t label_list_count();
void free_label_list();

}  // namespace fsm
