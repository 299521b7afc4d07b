// Sessions, lexicons and blocks of memory by 32-bit handle. Locking a handle keeps its object alive even if
// the handle is freed meanwhile, as a host can do from the message loop of the dialog.

#pragma once

#include <cstddef>
#include <vector>

#include "platform/handle_table.h"

namespace speller {

using platform::Handle;
using platform::kNoHandle;

template <class T>
using Locked = std::shared_ptr<T>;

platform::HandleTable& Handles();

// Throws std::bad_alloc, also when there are no handles left.
template <class T>
Handle NewHandle(Locked<T> object) {
  const Handle handle = Handles().insert(std::move(object));
  if (handle == kNoHandle) throw std::bad_alloc();
  return handle;
}

// Null unless the handle is live and names a T.
template <class T>
Locked<T> LockHandle(Handle handle) {
  return Handles().find<T>(handle);
}

// For a lock that should end before its scope does.
template <class T>
void UnlockHandle(Locked<T>& locked) {
  locked.reset();
}

// Returns whether the handle was live, or none.
bool FreeHandle(Handle handle);

// Plain memory, zero-filled also where it grows. Sizes are in bytes, and a failure gives kNoHandle or 0.
using MemoryBlock = std::vector<char16_t>;
Handle AllocHandle(std::size_t size);
Handle ReallocHandle(std::size_t size, Handle handle);
std::size_t HandleSize(Handle handle);

}  // namespace speller
