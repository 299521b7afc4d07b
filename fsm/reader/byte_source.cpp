/*
 * Builds the fixed-width numbers of a network file out of single bytes, highest first, so that
 * each byte passes through read_u8 with its end-of-file check and its count, and holds the exits
 * taken when a file is cut short or invalid.
 */
#include "fsm/reader/byte_source.h"

#include <algorithm>

#include "fsm/support/errors.h"
#include "platform/file.h"

namespace fsm {
namespace {

std::uint32_t read_big_endian(ByteSource& source, int length) {
  std::uint32_t value = 0;
  for (; length > 0; --length) value = value << 8 | read_u8(source);
  return value;
}

}  // namespace

void unexpected_end_of_file() { print_and_exit("Unexpected end-of-file"); }

void invalid_file(const char* reason, std::int64_t value) {
  io_fprintf(stderr, "Invalid network file: %s (%ld)\n", reason, static_cast<long>(value));
  throw Error();
}

std::int64_t bytes_left(const ByteSource& source) {
  // An unknown size counts as 0, so the answer errs towards nothing left.
  const auto size = static_cast<std::int64_t>(platform::file_size(source.stream).value_or(0));
  const long position = std::ftell(source.stream);
  return position < 0 ? 0 : std::max<std::int64_t>(size - position, 0);
}

std::uint16_t read_u16_be(ByteSource& source) {
  return static_cast<std::uint16_t>(read_big_endian(source, 2));
}

std::uint32_t read_u24_be(ByteSource& source) { return read_big_endian(source, 3); }

std::uint32_t read_u32_be(ByteSource& source) { return read_big_endian(source, 4); }

}  // namespace fsm
