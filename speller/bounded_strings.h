// String routines that never run past a limit. Those that take a pointer accept null and read it under guard.

#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "engine/notation.h"
#include "platform/guarded_memory.h"

namespace speller {

using Text = std::u16string_view;

inline constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

inline bool IsPresent(const void* pointer) { return pointer != nullptr; }

// Has no branches, so that a loop over a text can be vectorised.
template <char16_t... kMembers>
constexpr bool IsOneOf(char16_t c) {
  return ((c == kMembers) + ...) > 0;
}

// The length of a terminated string, or the limit. Returns false, and 0, when it cannot be read.
template <class Char>
bool LengthClamped(const Char* text, std::size_t limit, std::size_t& length) {
  Char piece[128];
  for (length = 0; IsPresent(text);) {
    const std::size_t wanted = std::min(std::size(piece), limit - length);
    const std::optional read = platform::read_string(std::span(piece, wanted), text + length);
    if (!read) break;
    length += *read;
    if (*read < wanted || length == limit) return true;
  }
  length = 0;
  return false;
}

// Copies at most `count` characters, and a terminator, into the buffer. Returns false when they did not all
// fit.
template <class Char>
bool CopyChecked(std::span<Char> buffer, const Char* source, std::size_t count) {
  if (buffer.empty()) return false;
  const std::optional length = platform::read_string(buffer.first(std::min(count, buffer.size())), source);
  buffer[std::min(length.value_or(0), buffer.size() - 1)] = 0;
  return IsPresent(source) && length && *length < buffer.size();
}

// The same, after what the buffer holds.
template <class Char>
bool AppendChecked(std::span<Char> buffer, const Char* source, std::size_t count) {
  return CopyChecked(buffer.subspan(std::ranges::find(buffer, Char{0}) - buffer.begin()), source, count);
}

enum class Case { kBlind, kExact };  // Blind over A to Z only.

// Negative, 0 or positive, by at most `count` characters.
template <class Char>
int CompareN(std::basic_string_view<Char> a, std::basic_string_view<Char> b, std::size_t count, Case rule) {
  const auto value = [&](Char c) {
    return std::char_traits<Char>::to_int_type(rule == Case::kExact ? c : ToSmall(c));
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (i == a.size() || i == b.size()) return int{i < a.size()} - int{i < b.size()};
    if (value(a[i]) != value(b[i])) return value(a[i]) < value(b[i]) ? -1 : 1;
  }
  return 0;
}

inline constexpr auto& WideLengthClamped = LengthClamped<char16_t>;
inline constexpr auto& NarrowLengthClamped = LengthClamped<char>;
inline constexpr auto& CopyWideChecked = CopyChecked<char16_t>;
inline constexpr auto& CopyNarrowChecked = CopyChecked<char>;
inline constexpr auto& AppendWideChecked = AppendChecked<char16_t>;
inline constexpr auto& AppendNarrowChecked = AppendChecked<char>;
inline constexpr auto& CompareWideN = CompareN<char16_t>;
inline constexpr auto& CompareNarrowN = CompareN<char>;

inline bool WideLengthGuarded(const char16_t* text, std::size_t& length) {
  return LengthClamped(text, kUnlimited, length);
}
inline bool NarrowLengthGuarded(const char* text, std::size_t& length) {
  return LengthClamped(text, kUnlimited, length);
}

// The length of the prefix that has no character of the set, or no other.
inline std::size_t SpanUntilAny(Text text, Text set, std::size_t limit = kUnlimited) {
  return std::min({text.substr(0, limit).find_first_of(set), text.size(), limit});
}
inline std::size_t SpanWhileAny(Text text, Text set, std::size_t limit = kUnlimited) {
  return std::min({text.substr(0, limit).find_first_not_of(set), text.size(), limit});
}

inline void ZeroBytes(void* memory, std::size_t count) {
  if (IsPresent(memory)) std::memset(memory, 0, count);
}
inline void ZeroWideChars(char16_t* text, std::size_t count) { ZeroBytes(text, count * sizeof(char16_t)); }

}  // namespace speller
