// The bytes of a network file. Reading past its end prints "Unexpected end-of-file" and throws Error, as does
// everything else that shows a file to be invalid.

#pragma once

#include <cstdint>
#include <cstdio>

#include "fsm/support/io.h"

namespace fsm {

enum class FileType : int {
  none = -1,
  unsupported = 1,
  without_sigma = 8,  // Has no locations either, and a package name before each symbol.
  plain_19 = 19,
  plain_20 = 20,
  scrambled_21 = 21,
  scrambled_22 = 22,
  without_locations = 101,
};

constexpr bool is_scrambled(FileType type) {
  return type == FileType::scrambled_21 || type == FileType::scrambled_22;
}
constexpr bool has_locations(FileType type) {
  return type != FileType::without_sigma && type != FileType::without_locations;
}
constexpr bool is_readable(FileType type) {
  return type == FileType::plain_19 || type == FileType::plain_20 || is_scrambled(type) ||
         !has_locations(type);
}

struct ByteSource {
  std::FILE* stream;
  FileType file_type = FileType::plain_19;
  std::int64_t count = 0;  // Every reader adds the bytes it takes.
  bool warned_of_scrambling = false;
};

[[noreturn]] void unexpected_end_of_file();
[[noreturn]] void invalid_file(const char* reason, std::int64_t value);

// How far the stream is from the end of its file: the most that any count in it can honestly promise.
std::int64_t bytes_left(const ByteSource& source);

inline std::uint8_t read_u8(ByteSource& source) {
  const int byte = io_fgetc(source.stream);
  if (byte == EOF) unexpected_end_of_file();
  ++source.count;
  return static_cast<std::uint8_t>(byte);
}
std::uint16_t read_u16_be(ByteSource& source);
std::uint32_t read_u24_be(ByteSource& source);
std::uint32_t read_u32_be(ByteSource& source);

}  // namespace fsm
