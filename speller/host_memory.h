// The host's memory is copied in and out through these; everything else works on the copies.

#pragma once

#include <exception>
#include <string>

#include "speller/bounded_strings.h"

namespace speller {

// Thrown for a pointer that is null or bad. The export answers SPELLER_ERR_BAD_ARGUMENT.
struct HostFault : std::exception {};

template <class T>
void ReadFromHost(std::span<T> ours, const T* theirs) {
  if (!platform::read_memory(ours.data(), theirs, ours.size_bytes())) throw HostFault();
}

template <class T>
T ReadFromHost(const T* theirs) {
  T value;
  ReadFromHost(std::span(&value, 1), theirs);
  return value;
}

template <class T>
void WriteToHost(T* theirs, std::type_identity_t<std::span<const T>> ours) {
  if (!platform::write_memory(theirs, ours.data(), ours.size_bytes())) throw HostFault();
}

template <class T>
void WriteToHost(T* theirs, const std::type_identity_t<T>& value) {
  WriteToHost(theirs, std::span(&value, 1));
}

// Reads until a terminator or until the buffer is full.
inline Text ReadHostText(std::span<char16_t> buffer, const char16_t* theirs) {
  const std::optional length = platform::read_string(buffer, theirs);
  if (!length) throw HostFault();
  return {buffer.data(), *length};
}

// Of a string that is longer than `longest`, one unit more than that is read.
inline std::u16string ReadHostString(const char16_t* theirs, std::size_t longest) {
  std::u16string text(longest + 1, u'\0');
  text.resize(ReadHostText(text, theirs).size());
  return text;
}

}  // namespace speller
