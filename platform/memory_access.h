// What each system supplies for guarded_memory.cpp.

#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct AddressRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

// Empty when the system does not tell.
AddressRange own_stack();

bool system_read(void* ours, const void* theirs, std::size_t size);
bool system_write(void* theirs, const void* ours, std::size_t size);

}  // namespace platform
