#include "platform/guarded_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/memory_access.h"

namespace platform {
namespace {

// No system has smaller pages, so readability changes only at multiples of this.
constexpr std::size_t kPageSize = 4096;

// Whether the range lies in the frames of the functions that have called this one. A host that runs on a
// stack of its own making, as coroutines do, gets no for an answer.
bool is_in_callers_frames(const void* memory, std::size_t size) {
  const AddressRange stack = own_stack();
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  return stack.begin <= frame && frame <= start && start < stack.end && size <= stack.end - start;
}

// How many characters come before the first terminator, or the count when none does. A text rarely has one,
// and a test for any, without a branch for each character, takes many at a time.
template <class Char>
std::size_t find_terminator(const Char* text, std::size_t count) {
  Char zeros = 0;
  for (std::size_t i = 0; i < count; ++i) zeros = static_cast<Char>(zeros | (text[i] == 0));
  return zeros == 0 ? count : std::find(text, text + count, Char{0}) - text;
}

// Copies characters, all of which must be readable, and returns how many come before a terminator.
template <class Char>
std::optional<std::size_t> read_piece(Char* ours, const Char* theirs, std::size_t count) {
  if (is_in_callers_frames(theirs, count * sizeof(Char))) {
    // One at a time, since what follows the terminator is some other variable of the caller's.
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(ours + i, static_cast<const void*>(theirs + i), sizeof(Char));
      if (ours[i] == 0) return i;
    }
    return count;
  }
  if (!system_read(ours, theirs, count * sizeof(Char))) return std::nullopt;
  return find_terminator(ours, count);
}

template <class Char>
std::optional<std::size_t> read_terminated(std::span<Char> buffer, const Char* theirs) {
  if (!theirs) return std::nullopt;
  // Nearly always all of it is there, and one call does.
  if (const std::optional whole = read_piece(buffer.data(), theirs, buffer.size())) return whole;
  std::size_t length = 0;
  while (length < buffer.size()) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(theirs) + length * sizeof(Char);
    const std::size_t left_in_page = (kPageSize - address % kPageSize) / sizeof(Char);
    // A misaligned character can straddle two pages; it is then read by itself.
    const std::size_t count = std::clamp<std::size_t>(left_in_page, 1, buffer.size() - length);
    const std::optional read = read_piece(&buffer[length], reinterpret_cast<const Char*>(address), count);
    if (!read) return std::nullopt;
    length += *read;
    if (*read < count) break;
  }
  return length;
}

}  // namespace

bool read_memory(void* ours, const void* theirs, std::size_t size) {
  if (!theirs) return false;
  if (!is_in_callers_frames(theirs, size)) return size == 0 || system_read(ours, theirs, size);
  std::memcpy(ours, theirs, size);
  return true;
}

bool write_memory(void* theirs, const void* ours, std::size_t size) {
  if (!theirs) return false;
  if (!is_in_callers_frames(theirs, size)) return size == 0 || system_write(theirs, ours, size);
  std::memcpy(theirs, ours, size);
  return true;
}

std::optional<std::size_t> read_string(std::span<char> buffer, const char* theirs) {
  return read_terminated(buffer, theirs);
}

std::optional<std::size_t> read_string(std::span<char16_t> buffer, const char16_t* theirs) {
  return read_terminated(buffer, theirs);
}

}  // namespace platform
