/*
 * Grows, reads and prints sequences of label ids, and keeps one global list for gathering an
 * alphabet. The vectors get shorter without clearing slots, so dropped ids remain behind the end
 * until overwritten. For the global list, INIT_LAB_VECTOR comes first, ADD_LABEL_VECTOR then
 * appends, and label_list gives a view that the next growth, reset or free makes invalid.
 */
#include "fsm/model/label_vector.h"

#include "platform/immortal.h"

namespace fsm {
namespace {

constexpr std::size_t kListCapacity = 255;
constexpr std::size_t kListGrowth = 256;

constinit platform::Immortal<std::vector<LABEL_ID>> global_list;

}  // namespace

LAB_VECTOR* MAKE_LAB_VECTOR(int capacity) {
  return make_growing_array(capacity, "MAKE_LAB_VECTOR", NO_LABEL);
}

void free_lab_vector(LAB_VECTOR* vector) { delete vector; }

// Also shortens: an index below the length cuts off what follows. With length 2 and index 5, slots
// 2 to 4 are counted as they stand and the new length is 6.
std::size_t set_lab_vector_element(LAB_VECTOR& vector, std::size_t index, LABEL_ID id) {
  if (index > vector.length && !ASSURE_LAB_VECT_SPACE(vector, index - vector.length)) return 0;
  vector.length = index;
  return lab_vector_push(vector, id);
}

bool lab_vector_push_empty(LAB_VECTOR& vector) {
  if (!ASSURE_LAB_VECT_SPACE(vector, 1)) return false;
  ++vector.length;
  return true;
}

LabelResult lab_vector_element(const LAB_VECTOR& vector, LABEL_ID& id, std::size_t index) {
  id = index < vector.length ? vector.slots[index] : DUMMY_SYMBOL;
  return index < vector.length ? LabelResult::ok : LabelResult::absent;
}

LabelResult lab_vector_pop(LAB_VECTOR& vector, LABEL_ID& id) {
  // For an empty vector length - 1 wraps to the largest size, which fails the range check, so the
  // result is absent and DUMMY_SYMBOL.
  const LabelResult result = lab_vector_element(vector, id, vector.length - 1);
  lab_vector_drop(vector);
  return result;
}

bool lab_vector_drop(LAB_VECTOR& vector) {
  if (vector.length == 0) return false;
  --vector.length;
  return true;
}

bool lab_vector_next(LAB_VECTOR_ITERATOR& iterator, LABEL_ID& id) {
  const bool more = iterator.position < iterator.vector.length;
  id = more ? iterator.vector.slots[iterator.position++] : NO_LABEL;
  return more;
}

void print_lab_vector(const LAB_VECTOR& vector, std::FILE* stream, bool escape) {
  for (const LABEL_ID id : vector.items()) {
    if (id != EPSILON && id != NO_LABEL) print_label(id, stream ? stream : stdout, escape);
  }
}

LAB_VECTOR_TABLE* MAKE_LAB_VECTOR_TABLE() {
  return allocating("MAKE_LAB_VECTOR_TABLE", [] { return new LAB_VECTOR_TABLE; });
}

void reset_lab_vector_table(LAB_VECTOR_TABLE& table) {
  while (table.used > 0) reset_lab_vector(table.vectors[--table.used]);
}

void free_lab_vector_table(LAB_VECTOR_TABLE* table) { delete table; }

LAB_VECTOR_RING* MAKE_LAB_VECTOR_RING() {
  return allocating("MAKE_LAB_VECTOR_RING", [] { return new LAB_VECTOR_RING; });
}

void reset_lab_vector_ring(LAB_VECTOR_RING& ring) {
  ring.position = 0;
  reset_lab_vector(ring.vector);
  ring.vector.slots.back() = NO_LABEL;
}

void free_lab_vector_ring(LAB_VECTOR_RING* ring) { delete ring; }

bool INIT_LAB_VECTOR() {
  global_list->clear();
  return allocating("INIT_LAB_VECTOR", [] { global_list->reserve(kListCapacity); });
}

bool ADD_LABEL_VECTOR(LABEL_ID id) {
  return allocating("ADD_LABEL_VECTOR", [&] {
    // Grows in fixed steps: a full list of 255 ids asks for room for 511.
    if (global_list->size() == global_list->capacity())
      global_list->reserve(global_list->size() + kListGrowth);
    global_list->push_back(id);
  });
}

std::span<const LABEL_ID> label_list() { return *global_list; }

std::size_t label_list_count() { return global_list->size(); }

// Assigning a new vector gives the memory back, which clear would not.
void free_label_list() { *global_list = std::vector<LABEL_ID>(); }

}  // namespace fsm
