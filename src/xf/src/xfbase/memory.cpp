#include "xfbase/memory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "xfbase/ascii.h"

namespace {

enum class HeapDebugMode { kUnset, kMalloc, kInternal };

// Only stored: the allocator does not act on them.
constinit struct {
  HeapDebugMode mode = HeapDebugMode::kUnset;
  const char* text = nullptr;
} heap_debug;

std::uint64_t ArraySize(std::uint64_t count, std::uint64_t element_size) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  return element_size != 0 && count > kLargest / element_size ? kLargest : count * element_size;
}

template <class Allocate>
void* Checked(std::uint64_t size, Allocate allocate) {
  if (size <= kXFMaxBlockSize) {
    // Asked for nothing, the C library may answer null, and realloc may free the block.
    if (void* block = allocate(std::max<std::size_t>(static_cast<std::size_t>(size), 1))) return block;
  }
  XFMemReportFailure(size);
  XFErrorSet(kXFOutOfMemory, static_cast<int>(std::min(size, kXFMaxBlockSize)));
  return nullptr;
}

}  // namespace

void* XFMalloc(std::uint64_t size) {
  return Checked(size, [](std::size_t bytes) { return std::malloc(bytes); });
}

void* XFCalloc(std::uint64_t size) {
  return Checked(size, [](std::size_t bytes) { return std::calloc(1, bytes); });
}

void* XFCallocArray(std::uint64_t count, std::uint64_t element_size) {
  return XFCalloc(ArraySize(count, element_size));
}

void* XFRealloc(void* block, std::uint64_t size) {
  return Checked(size, [&](std::size_t bytes) { return std::realloc(block, bytes); });
}

void* XFReallocArray(void* block, std::uint64_t count, std::uint64_t element_size) {
  return XFRealloc(block, ArraySize(count, element_size));
}

void* XFRecallocArray(void* block, std::uint64_t new_count, std::uint64_t old_count,
                      std::uint64_t element_size) {
  auto* bytes = static_cast<std::byte*>(XFReallocArray(block, new_count, element_size));
  if (bytes && new_count > old_count) {
    std::fill(bytes + old_count * element_size, bytes + new_count * element_size, std::byte{0});
  }
  return bytes;
}

void XFFree(void* block) { std::free(block); }

void XFMemReportFailure(std::uint64_t size) {
  std::fprintf(stderr, "[ERROR] Memory allocation failed: can't allocated %" PRIu64 " bytes of memory\n",
               size);
}

XFErrorCode XFMemNoop() { return kXFOk; }

void XFMemReadDebugSettings() {
  if (const char* mode = std::getenv("XF_DEBUG_HEAP_MODE")) {
    if (XFEqualIgnoringCase(mode, "malloc")) {
      heap_debug.mode = HeapDebugMode::kMalloc;
    } else if (XFEqualIgnoringCase(mode, "internal")) {
      heap_debug.mode = HeapDebugMode::kInternal;
    } else {
      std::fputs(
          "[INTERNAL ERROR] Invalid value for XF_DEBUG_HEAP_MODE. Valid values are malloc or internal\n",
          stderr);
    }
  }
  heap_debug.text = std::getenv("XF_DEBUG_HEAP");
}
