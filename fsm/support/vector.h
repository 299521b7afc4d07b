#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "fsm/support/errors.h"

namespace fsm {

// The number of times that arrays of the library have grown. Those who keep arrays compare it with what it
// was when they last looked, to learn at the cost of one comparison that none of theirs has grown since.
std::size_t growth_count();
// For arrays that grow otherwise than as a GrowingArray.
void note_growth();

// An array that grows by doubling and whose slots all exist, in use or not, so that emptying it is one store
// and appending is one comparison and one store.
template <class T>
struct GrowingArray {
  explicit GrowingArray(std::size_t capacity, const T& blank = {}) : slots(capacity, blank) {}

  std::size_t capacity() const { return slots.size(); }
  std::span<const T> items() const { return {slots.data(), length}; }

  // Makes the capacity at least `needed`. Returns false, after "Out of memory" in the routine's name, when it
  // cannot; the array is then as it was.
  bool reserve(std::size_t needed, const char* routine, const T& blank = {}) {
    return needed <= capacity() || grow(needed, routine, blank);
  }

  // Empties the array and gives back what it grew beyond `most` slots. It needs no memory that may be gone:
  // when a block of `most` slots cannot be had, the array is left with none.
  void shrink(std::size_t most, const T& blank = {}) noexcept {
    length = 0;
    if (capacity() <= most) return;
    std::vector<T>().swap(slots);
    try {
      slots.resize(most, blank);
    } catch (const std::bad_alloc&) {
    }
  }

  std::vector<T> slots;
  std::size_t length = 0;

 private:
  [[gnu::noinline]] bool grow(std::size_t needed, const char* routine, const T& blank) {
    std::size_t doubled = std::max<std::size_t>(capacity(), 1);
    while (doubled < needed && doubled <= slots.max_size()) doubled *= 2;
    note_growth();
    return allocating(routine, [&] { slots.resize(doubled, blank); });
  }
};

// Returns null on failure. A capacity below 1 is an error, and is then taken as 1.
template <class T>
GrowingArray<T>* make_growing_array(int capacity, const char* routine, const T& blank = {}) {
  check_positive_length(capacity, routine);
  return allocating(routine, [&] { return new GrowingArray<T>(std::max(capacity, 1), blank); });
}

// Pointers; the slots that were never used are null.
using VECTOR = GrowingArray<void*>;

struct VECTOR_ITERATOR {
  const VECTOR& vector;
  std::size_t position = 0;
};

VECTOR* MAKE_VECTOR(int capacity);
void FREE_VECTOR(VECTOR* vector);

// These three return false when the vector could not grow.
template <class T>
inline bool ASSURE_VECTOR_SPACE(GrowingArray<T>& vector, std::size_t capacity) {
  return vector.reserve(capacity, "ASSURE_VECTOR_SPACE");
}
bool VECTOR_PUSH(VECTOR& vector, void* item);
// The item becomes the last one.
bool SET_VECTOR_ELEMENT(VECTOR& vector, void* item, std::size_t index);

// These four return false, and a null item, when there is no such item.
bool VECTOR_ELEMENT(const VECTOR& vector, std::size_t index, void*& item);
bool VECTOR_DROP(VECTOR& vector);
bool VECTOR_POP(VECTOR& vector, void*& item);
bool VECTOR_NEXT(VECTOR_ITERATOR& iterator, void*& item);

using STRING_BUFFER = std::string;

// Returns null on failure.
STRING_BUFFER* MAKE_STRING_BUFFER();
void FREE_STRING_BUFFER(STRING_BUFFER* buffer);
void RESET_STRING_BUFFER(STRING_BUFFER& buffer);

}  // namespace fsm
