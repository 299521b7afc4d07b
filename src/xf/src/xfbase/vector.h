// A growable array of elements of one size, stored by value. Every operation accepts a null vector or
// iterator and then does nothing. One that runs out of memory leaves the elements as they were.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "xfbase/error.h"
#include "xfbase/owned.h"

// Fills a fresh slot from the source. After a failure the slot owns nothing.
using XFVectorCopyCallback = XFErrorCode (*)(void* slot, const void* source, std::uint32_t element_size);
// Releases what an element owns, but not its slot.
using XFVectorFreeCallback = XFErrorCode (*)(void* slot);

struct XFVector {
  std::byte* elements;  // Slots stay where they are until the vector grows.
  std::uint32_t element_size;
  std::uint32_t capacity;
  std::uint32_t count;
  XFVectorCopyCallback copy_element;
  XFVectorFreeCallback free_element;  // May be null.
};

inline constexpr std::uint32_t kXFVectorDefaultCapacity = 50;

// A new vector copies its elements byte by byte and frees nothing.
XFVector* XFVectorCreate(std::uint32_t element_size);
XFVector* XFVectorCreateWithCapacity(std::uint32_t element_size, std::uint32_t capacity);
XFErrorCode XFVectorInit(XFVector* vector, std::uint32_t element_size, std::uint32_t capacity);
// The copy has the same callbacks and no spare capacity.
XFVector* XFVectorCreateCopy(const XFVector* source);
XFErrorCode XFVectorDestroy(XFVector* vector);
XFErrorCode XFVectorDelete(XFVector* vector);
inline void XFDelete(XFVector* vector) { XFVectorDelete(vector); }

// A null `copy_element` stands for XFVectorDefaultCopy.
XFErrorCode XFVectorSetCallbacks(XFVector* vector, XFVectorCopyCallback copy_element,
                                 XFVectorFreeCallback free_element);
XFErrorCode XFVectorDefaultCopy(void* slot, const void* source, std::uint32_t element_size);

// Grows to exactly that capacity, and never shrinks.
XFErrorCode XFVectorReserve(XFVector* vector, std::uint32_t capacity);
// The element may be one of the vector's own. It is not added when the copy callback fails.
XFErrorCode XFVectorAppend(XFVector* vector, const void* element);
// Both keep the order of the rest, and return kXFInvalidArgument when there is no such element.
XFErrorCode XFVectorRemoveAt(XFVector* vector, std::uint32_t index);
XFErrorCode XFVectorRemoveSlot(XFVector* vector, void* slot);

std::uint32_t XFVectorGetCount(const XFVector* vector);
std::uint32_t XFVectorGetElementSize(const XFVector* vector);
void* XFVectorGetData(const XFVector* vector);
void* XFVectorGetEnd(const XFVector* vector);
// Returns null, with kXFIndexOutOfBounds set, when there is no such element.
void* XFVectorGetAt(const XFVector* vector, std::uint32_t index);

template <class T>
std::span<T> XFVectorElements(const XFVector* vector) {
  return {static_cast<T*>(XFVectorGetData(vector)), XFVectorGetCount(vector)};
}

// Valid while the vector changes only through the iterator.
struct XFVectorIterator {
  XFVector* vector;
  std::byte* current;  // Null before the first step, after the last, and once the element is removed.
  std::byte* next;
  std::byte* end;
};

XFVectorIterator* XFVectorIteratorCreate(XFVector* vector);
XFErrorCode XFVectorIteratorDelete(XFVectorIterator* iterator);
inline void XFDelete(XFVectorIterator* iterator) { XFVectorIteratorDelete(iterator); }

bool XFVectorIteratorHasNext(const XFVectorIterator* iterator);
// Returns null at the end.
void* XFVectorIteratorNext(XFVectorIterator* iterator);
void* XFVectorIteratorGetCurrent(const XFVectorIterator* iterator);
// Whichever element is removed, each of the others is still visited once.
XFErrorCode XFVectorIteratorRemove(XFVectorIterator* iterator, void* slot);
