// The layer's allocation. A request that fails returns null, after a line on stderr and with kXFOutOfMemory
// set, and leaves the block it was given as it was. A request for nothing still yields a block.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>

#include "xfbase/error.h"

// Sizes are 64 bits wide so that sums of 32-bit counts do not wrap, and a larger one than this always fails.
// Whatever has been allocated can therefore be counted in 32 bits.
inline constexpr std::uint64_t kXFMaxBlockSize = std::numeric_limits<std::int32_t>::max();

void* XFMalloc(std::uint64_t size);
void* XFCalloc(std::uint64_t size);
void* XFCallocArray(std::uint64_t count, std::uint64_t element_size);
void* XFRealloc(void* block, std::uint64_t size);
void* XFReallocArray(void* block, std::uint64_t count, std::uint64_t element_size);
// Zero-fills the elements that are added.
void* XFRecallocArray(void* block, std::uint64_t new_count, std::uint64_t old_count,
                      std::uint64_t element_size);
void XFFree(void* block);

// Writes the line on stderr and sets no error.
void XFMemReportFailure(std::uint64_t size);
XFErrorCode XFMemNoop();

// Stores the settings in XF_DEBUG_HEAP_MODE and XF_DEBUG_HEAP, and complains on stderr of an unknown mode.
void XFMemReadDebugSettings();

// Allocates a zero-filled record and has `XFErrorCode init(T*)` fill it; an `init` that fails releases what
// it has acquired. Returns null, with kXFCannotCreateObject set, when either step fails.
template <class T, class Init>
T* XFCreateRecord(const char* type_name, Init init) {
  if (void* block = XFCalloc(sizeof(T))) {
    T* record = new (block) T();
    if (init(record) == kXFOk) return record;
    XFFree(block);
  }
  XFErrorSet(kXFCannotCreateObject, type_name);
  return nullptr;
}

// Where an address lies among `count` elements, if it does. A container that is handed a piece of itself
// finds the piece again by this index once its block has moved.
template <class T>
std::optional<std::size_t> XFIndexWithin(const T* address, const T* block, std::size_t count) {
  if (std::less()(address, block) || !std::less()(address, block + count)) return std::nullopt;
  return address - block;
}
