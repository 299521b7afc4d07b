// Access to a caller's memory in which a bad pointer is a failure and not a crash. No signal or exception
// handler is involved: the system is asked. Memory on the calling thread's own stack, where hosts keep most
// of their records, is known to be there and costs no system call.

#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>

namespace platform {

// A failed copy may have been done in part.
bool read_memory(void* ours, const void* theirs, std::size_t size);
bool write_memory(void* theirs, const void* ours, std::size_t size);

template <class T>
std::optional<T> read_value(const T* theirs) {
  T value;
  return read_memory(&value, theirs, sizeof(T)) ? std::optional(value) : std::nullopt;
}

template <class T>
bool write_value(T* theirs, const std::type_identity_t<T>& value) {
  return write_memory(theirs, &value, sizeof(T));
}

// Copies a terminated string until its terminator or until the buffer is full, and returns the number of
// characters before that point. Memory after the terminator need not be readable.
std::optional<std::size_t> read_string(std::span<char> buffer, const char* theirs);
std::optional<std::size_t> read_string(std::span<char16_t> buffer, const char16_t* theirs);

}  // namespace platform
