// The numbers, strings and objects of a network file (docs/file-formats.md). What is read grows as its bytes
// arrive, so a false count costs no memory. The readers of records give null after an error.

#pragma once

#include "fsm/model/properties.h"
#include "fsm/reader/byte_source.h"

namespace fsm {

// In every variable-length number, this bit of a byte says that another follows, with seven more bits.
inline constexpr std::uint8_t kMoreBytes = 0x80;
inline constexpr int kGroupBits = 7;
inline constexpr std::uint8_t kGroupMask = 0x7F;

// Appends to `value` the groups that follow `byte`. `next_byte` gives each next byte, or false when there is
// none; this returns false then.
template <class Value, class NextByte>
bool append_groups(std::uint8_t byte, Value& value, NextByte next_byte) {
  while ((byte & kMoreBytes) != 0) {
    if (!next_byte(byte)) return false;
    value = value << kGroupBits | (byte & kGroupMask);
  }
  return true;
}

// Appends the groups that follow `first_byte` to the bits taken from it. More than 31 bits are invalid.
std::int32_t read_groups(std::uint8_t first_byte, std::int32_t first_bits, ByteSource& source);
// The magnitude of a number whose first byte has been read.
std::int32_t read_varint_tail(std::uint8_t first_byte, ByteSource& source);
std::int32_t read_signed_varint(ByteSource& source);

FAT_STR GET_FAT_STR(ByteSource& source);
// A string as the file's type stores it.
FAT_STR get_string(ByteSource& source);
// An IO symbol is its name.
FAT_STR GET_IO_SYMBOL(ByteSource& source);
// A block that the end of the file cuts short is kept, with a warning.
std::unique_ptr<BYTE_BLOCK> GET_BYTE_BLOCK(ByteSource& source);

// `depth` is the number of sequences around the value; too many make the file invalid.
std::unique_ptr<OBJECT> get_object(ByteSource& source, int depth = 0);
std::unique_ptr<SEQUENCE> get_sequence(ByteSource& source, int depth = 0);

}  // namespace fsm
