// Positions and counts are 32 bits wide throughout the layer.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

// As a count: everything up to the end.
inline constexpr std::uint32_t kXFAll = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint32_t kXFNotFound = std::numeric_limits<std::uint32_t>::max();

// Narrows a size. One that does not fit becomes a count that no allocation can satisfy, never a small one.
constexpr std::uint32_t XFCount(std::uint64_t size) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, kXFAll - 1));
}

// Narrows the result of a standard search, whose `npos` becomes kXFNotFound.
constexpr std::uint32_t XFPosition(std::size_t found) { return static_cast<std::uint32_t>(found); }
