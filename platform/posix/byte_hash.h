// A hash of bytes that every process computes alike, 32-bit or 64-bit: FNV-1a. The mutex's file keeps such
// hashes as the sums of its records and in place of names, so that a record that was overwritten in part, or
// one that another file left, is not taken.

#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline std::uint64_t hash_of(const void* bytes, std::size_t size) {
  constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325;
  constexpr std::uint64_t kPrime = 0x100000001b3;
  std::uint64_t hash = kOffsetBasis;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * kPrime;
  return hash;
}

}  // namespace platform
