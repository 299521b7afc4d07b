/*
 * Builds the pointer vector on GrowingArray, and adds a string buffer and the counter behind
 * growth_count. Vectors hold bare pointers, and freeing one leaves its items alone.
 */
#include "fsm/support/vector.h"

namespace fsm {
namespace {

std::size_t growths = 0;

}  // namespace

std::size_t growth_count() { return growths; }

void note_growth() { ++growths; }

VECTOR* MAKE_VECTOR(int capacity) { return make_growing_array<void*>(capacity, "MAKE_VECTOR"); }

void FREE_VECTOR(VECTOR* vector) { delete vector; }

bool VECTOR_PUSH(VECTOR& vector, void* item) { return SET_VECTOR_ELEMENT(vector, item, vector.length); }

bool SET_VECTOR_ELEMENT(VECTOR& vector, void* item, std::size_t index) {
  if (!ASSURE_VECTOR_SPACE(vector, index + 1)) return false;
  vector.slots[index] = item;
  // The length is set, not just raised: storing at index 2 of a vector of 5 leaves 3 items.
  vector.length = index + 1;
  return true;
}

bool VECTOR_ELEMENT(const VECTOR& vector, std::size_t index, void*& item) {
  item = index < vector.length ? vector.slots[index] : nullptr;
  return index < vector.length;
}

bool VECTOR_DROP(VECTOR& vector) {
  if (vector.length == 0) return false;
  --vector.length;
  return true;
}

bool VECTOR_POP(VECTOR& vector, void*& item) {
  // For an empty vector length - 1 wraps to the largest size_t, which VECTOR_ELEMENT refuses, so
  // the item becomes null.
  return VECTOR_ELEMENT(vector, vector.length - 1, item) && VECTOR_DROP(vector);
}

bool VECTOR_NEXT(VECTOR_ITERATOR& iterator, void*& item) {
  if (!VECTOR_ELEMENT(iterator.vector, iterator.position, item)) return false;
  ++iterator.position;
  return true;
}

STRING_BUFFER* MAKE_STRING_BUFFER() {
  constexpr std::size_t kCapacity = 80;
  return allocating("MAKE_STRING_BUFFER", [] {
    // Held by a unique_ptr until release, so the string is freed if reserve throws.
    auto buffer = std::make_unique<STRING_BUFFER>();
    buffer->reserve(kCapacity);
    return buffer.release();
  });
}

void FREE_STRING_BUFFER(STRING_BUFFER* buffer) { delete buffer; }

void RESET_STRING_BUFFER(STRING_BUFFER& buffer) { buffer.clear(); }

}  // namespace fsm
