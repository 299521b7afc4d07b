/*
 * Keeps one table of handles and builds on it blocks of memory in whole 16-bit units, turning
 * exceptions into kNoHandle.
 */
#include "speller/handles.h"

#include <stdexcept>

#include "platform/immortal.h"

namespace speller {
namespace {

constinit platform::Immortal<platform::HandleTable> table;

// Rounds up without a sum that could overflow: 5 bytes take 2 + 1 units, so HandleSize then
// answers 6.
std::size_t UnitsFor(std::size_t bytes) { return bytes / sizeof(char16_t) + bytes % sizeof(char16_t); }

}  // namespace

platform::HandleTable& Handles() { return *table; }

bool FreeHandle(Handle handle) { return handle == kNoHandle || table->erase(handle); }

Handle AllocHandle(std::size_t size) {
  try {
    return NewHandle(std::make_shared<MemoryBlock>(UnitsFor(size)));
  } catch (const std::exception&) {
    return kNoHandle;
  }
}

Handle ReallocHandle(std::size_t size, Handle handle) {
  const Locked<MemoryBlock> block = LockHandle<MemoryBlock>(handle);
  if (!block) return kNoHandle;
  try {
    // A resize that throws leaves the block and its handle as they were.
    block->resize(UnitsFor(size));
    return handle;
  } catch (const std::exception&) {
    return kNoHandle;
  }
}

std::size_t HandleSize(Handle handle) {
  const Locked<MemoryBlock> block = LockHandle<MemoryBlock>(handle);
  return block ? block->size() * sizeof(char16_t) : 0;
}

}  // namespace speller
