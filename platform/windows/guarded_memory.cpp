#include <windows.h>

#include <cstring>

#include "platform/memory_access.h"

namespace platform {
namespace {

constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kReadable = kWritable | PAGE_READONLY | PAGE_EXECUTE_READ;

bool is_accessible(const void* memory, std::size_t size, DWORD protections) {
  auto address = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t end = address + size;
  if (end < address) return false;
  while (address < end) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0) return false;
    if (region.State != MEM_COMMIT || !(region.Protect & protections) || (region.Protect & PAGE_GUARD)) {
      return false;
    }
    address = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

}  // namespace

// GCC 12 takes the read of the thread block, at a small offset from a segment, for a null pointer.
#pragma GCC diagnostic ignored "-Warray-bounds"

AddressRange own_stack() {
  const auto* thread = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
  return {reinterpret_cast<std::uintptr_t>(thread->StackLimit),
          reinterpret_cast<std::uintptr_t>(thread->StackBase)};
}

bool system_read(void* ours, const void* theirs, std::size_t size) {
  if (!is_accessible(theirs, size, kReadable)) return false;
  std::memcpy(ours, theirs, size);
  return true;
}

bool system_write(void* theirs, const void* ours, std::size_t size) {
  if (!is_accessible(theirs, size, kWritable)) return false;
  std::memcpy(theirs, ours, size);
  return true;
}

}  // namespace platform
