/*
 * Keeps elements of any type side by side in one heap block and finds each by its index times the
 * element size. Elements enter through the copy callback and leave through the free callback, so
 * these two decide what a vector owns. Copying a vector goes through the same append as single
 * additions. The block may move when it is reallocated, which is why appending works with offsets.
 * The iterator holds raw addresses in the block, so its removal shifts them along with the
 * elements.
 */
#include "xfbase/vector.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "xfbase/memory.h"

namespace {

constexpr char kTypeName[] = "XFVector";

// Widens before multiplying: index 70,000 with elements of 70,000 bytes gives 4,900,000,000, which
// would wrap in 32 bits.
std::size_t OffsetOf(const XFVector& vector, std::uint32_t index) {
  return std::size_t{index} * vector.element_size;
}

std::byte* SlotAt(const XFVector& vector, std::uint32_t index) {
  return vector.elements + OffsetOf(vector, index);
}

std::byte* End(const XFVector& vector) { return SlotAt(vector, vector.count); }

// Measures against the count and not the capacity, so an address in a spare slot is not taken for
// an element.
std::optional<std::size_t> OffsetWithin(const XFVector& vector, const void* address) {
  return XFIndexWithin(static_cast<const std::byte*>(address), vector.elements,
                       OffsetOf(vector, vector.count));
}

}  // namespace

XFVector* XFVectorCreate(std::uint32_t element_size) {
  return XFVectorCreateWithCapacity(element_size, kXFVectorDefaultCapacity);
}

XFVector* XFVectorCreateWithCapacity(std::uint32_t element_size, std::uint32_t capacity) {
  return XFCreateRecord<XFVector>(
      kTypeName, [&](XFVector* vector) { return XFVectorInit(vector, element_size, capacity); });
}

// Overwrites the record without freeing what it held, so it is meant for raw memory or a destroyed
// vector. Fields not named here become null or zero.
XFErrorCode XFVectorInit(XFVector* vector, std::uint32_t element_size, std::uint32_t capacity) {
  if (!vector) return kXFOk;
  *vector = {.element_size = element_size, .copy_element = XFVectorDefaultCopy};
  return XFVectorReserve(vector, capacity);
}

XFVector* XFVectorCreateCopy(const XFVector* source) {
  if (!source) return nullptr;
  return XFCreateRecord<XFVector>(kTypeName, [&](XFVector* copy) {
    XFErrorCode result = XFVectorInit(copy, source->element_size, source->count);
    // Must follow XFVectorInit, which resets the callbacks, and precede the first append, which
    // already needs the source's copy callback.
    XFVectorSetCallbacks(copy, source->copy_element, source->free_element);
    for (std::uint32_t i = 0; i < source->count && result == kXFOk; ++i) {
      result = XFVectorAppend(copy, SlotAt(*source, i));
    }
    // Frees the elements copied before the failure, and their block, but not the record itself.
    if (result != kXFOk) XFVectorDestroy(copy);
    return result;
  });
}

// Keeps the element size and the callbacks, so the emptied vector can be filled again.
XFErrorCode XFVectorDestroy(XFVector* vector) {
  if (!vector) return kXFOk;
  if (vector->free_element) {
    for (std::uint32_t i = 0; i < vector->count; ++i) vector->free_element(SlotAt(*vector, i));
  }
  XFFree(vector->elements);
  vector->elements = nullptr;
  vector->capacity = vector->count = 0;
  return kXFOk;
}

// Frees the record too. A vector set up by XFVectorInit in storage that is not from the heap needs
// XFVectorDestroy instead.
XFErrorCode XFVectorDelete(XFVector* vector) {
  XFVectorDestroy(vector);
  XFFree(vector);
  return kXFOk;
}

// Elements already stored are not touched, yet the new free callback will later be run on them.
XFErrorCode XFVectorSetCallbacks(XFVector* vector, XFVectorCopyCallback copy_element,
                                 XFVectorFreeCallback free_element) {
  if (!vector) return kXFOk;
  vector->copy_element = copy_element ? copy_element : XFVectorDefaultCopy;
  vector->free_element = free_element;
  return kXFOk;
}

XFErrorCode XFVectorDefaultCopy(void* slot, const void* source, std::uint32_t element_size) {
  if (!slot || !source) return kXFInvalidArgument;
  std::memcpy(slot, source, element_size);
  return kXFOk;
}

XFErrorCode XFVectorReserve(XFVector* vector, std::uint32_t capacity) {
  if (!vector || capacity < vector->capacity) return kXFOk;
  void* block = XFReallocArray(vector->elements, capacity, vector->element_size);
  // The fields are assigned after this check, so a failure leaves the vector with its old block
  // and capacity.
  if (!block) return kXFOutOfMemory;
  vector->elements = static_cast<std::byte*>(block);
  vector->capacity = capacity;
  return kXFOk;
}

XFErrorCode XFVectorAppend(XFVector* vector, const void* element) {
  if (!vector) return kXFOk;
  // Noted before the reallocation, which may move the block and leave `element` dangling. With
  // elements of 8 bytes, the one at index 2 has offset 16, and is found at 16 in the new block.
  const std::optional own_offset = OffsetWithin(*vector, element);
  // Asks for one more slot and no reserve: a full vector of 50 goes to 51, so long runs of appends
  // gain from an earlier XFVectorReserve.
  if (const XFErrorCode error = XFVectorReserve(vector, vector->count + 1)) return error;
  if (own_offset) element = vector->elements + *own_offset;

  if (const XFErrorCode error = vector->copy_element(End(*vector), element, vector->element_size))
    return error;
  // Raised after the copy has succeeded, so a slot whose copy failed is neither counted nor freed
  // later.
  ++vector->count;
  return kXFOk;
}

XFErrorCode XFVectorRemoveAt(XFVector* vector, std::uint32_t index) {
  return XFVectorRemoveSlot(vector, XFVectorGetAt(vector, index));
}

XFErrorCode XFVectorRemoveSlot(XFVector* vector, void* slot) {
  if (!vector) return kXFInvalidArgument;
  const std::optional offset = OffsetWithin(*vector, slot);
  // The address must be the start of an element: with elements of 8 bytes, offset 12 leaves 4 and
  // is refused.
  if (!offset || *offset % vector->element_size != 0) return kXFInvalidArgument;

  // Must come before the move, which overwrites the slot.
  if (vector->free_element) vector->free_element(slot);
  std::byte* gap = vector->elements + *offset;
  // Moves plain bytes without the callbacks, so ownership moves along. The ranges overlap, which
  // std::copy allows because the target starts before the source.
  std::copy(gap + vector->element_size, End(*vector), gap);
  --vector->count;
  return kXFOk;
}

std::uint32_t XFVectorGetCount(const XFVector* vector) { return vector ? vector->count : 0; }

std::uint32_t XFVectorGetElementSize(const XFVector* vector) { return vector ? vector->element_size : 0; }

void* XFVectorGetData(const XFVector* vector) { return vector ? vector->elements : nullptr; }

void* XFVectorGetEnd(const XFVector* vector) { return vector ? End(*vector) : nullptr; }

void* XFVectorGetAt(const XFVector* vector, std::uint32_t index) {
  if (!vector) return nullptr;
  if (index < vector->count) return SlotAt(*vector, index);
  XFErrorSet(kXFIndexOutOfBounds, static_cast<int>(index), 0, static_cast<int>(vector->count));
  return nullptr;
}

XFVectorIterator* XFVectorIteratorCreate(XFVector* vector) {
  void* block = vector ? XFMalloc(sizeof(XFVectorIterator)) : nullptr;
  return block ? new (block) XFVectorIterator{vector, nullptr, vector->elements, End(*vector)} : nullptr;
}

XFErrorCode XFVectorIteratorDelete(XFVectorIterator* iterator) {
  XFFree(iterator);
  return kXFOk;
}

bool XFVectorIteratorHasNext(const XFVectorIterator* iterator) {
  return iterator && iterator->next < iterator->end;
}

void* XFVectorIteratorNext(XFVectorIterator* iterator) {
  if (!iterator) return nullptr;
  // Cleared first, so that a step past the end returns null and not the last element again.
  iterator->current = nullptr;
  if (XFVectorIteratorHasNext(iterator)) {
    iterator->current = iterator->next;
    iterator->next += iterator->vector->element_size;
  }
  return iterator->current;
}

void* XFVectorIteratorGetCurrent(const XFVectorIterator* iterator) {
  return iterator ? iterator->current : nullptr;
}

XFErrorCode XFVectorIteratorRemove(XFVectorIterator* iterator, void* slot) {
  if (!iterator || XFVectorRemoveSlot(iterator->vector, slot) != kXFOk) return kXFOk;
  // Comes before the shift below, which passes over null.
  if (slot == iterator->current) iterator->current = nullptr;
  // What lay beyond the slot has moved down by one.
  for (std::byte** place : {&iterator->current, &iterator->next}) {
    // An address equal to the slot stays, as the following element has moved into it. With
    // elements of 8 bytes, after stepping onto offset 8, `next` is 16; removing the current
    // element brings it back to 8, where the unvisited one now lies.
    if (*place && *place > slot) *place -= iterator->vector->element_size;
  }
  iterator->end = End(*iterator->vector);
  return kXFOk;
}
