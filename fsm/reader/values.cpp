/*
 * Decodes the values inside a record: numbers of variable length, strings, byte blocks, and
 * objects that may hold sequences of further objects. read_signed_varint underlies the rest, since
 * it supplies their lengths, counts and kinds. Nested sequences recurse from get_sequence through
 * read_element and read_value, with depth as the bound. A value that cannot be built comes back as
 * null, and the sequences around it are then dropped as well.
 */
#include "fsm/reader/values.h"

#include <limits>
#include <string>
#include <utility>

namespace fsm {
namespace {

constexpr std::uint8_t kNegative = 0x40;
constexpr std::uint8_t kFirstGroupMask = 0x3F;
constexpr int kDeepestNesting = 64;

// Types 21 and 22 scramble their strings in a way that this library does not know.
FAT_STR get_scrambled_string(ByteSource& source) {
  // The mark is kept on the source, so the warning appears once for each source, not for each
  // string.
  if (!std::exchange(source.warned_of_scrambling, true)) {
    print_warning("scrambled strings are read as stored", "get_scrambled_string",
                  static_cast<int>(source.file_type));
  }
  return GET_FAT_STR(source);
}

bool skip_package_name(ByteSource& source) {
  return source.file_type != FileType::without_sigma || GET_FAT_STR(source);
}

bool is_object_kind(ObjectKind kind) { return kind >= ObjectKind::integer && kind <= ObjectKind::byte_block; }

// Reads the value that the object's kind calls for.
bool read_value(ByteSource& source, int depth, OBJECT& object) {
  const auto store = [&](auto pointer) {
    const bool present = pointer != nullptr;
    object.value = std::move(pointer);
    return present;
  };
  switch (object.kind) {
    case ObjectKind::integer:
      object.value = read_signed_varint(source);
      return true;
    case ObjectKind::character:
      // Widened to the type an integer uses, so kind alone tells the two apart.
      object.value = std::int32_t{read_u16_be(source)};
      return true;
    case ObjectKind::string:
      return store(Name(get_string(source).release()));
    case ObjectKind::io_symbol:
      return store(Name(GET_IO_SYMBOL(source).release()));
    case ObjectKind::array:
    case ObjectKind::list:
      return store(get_sequence(source, depth + 1));
    case ObjectKind::byte_block:
      return store(GET_BYTE_BLOCK(source));
    default:
      raise_error("Illegal object type", "get_object", static_cast<int>(object.kind));
      return true;
  }
}

bool read_element(ByteSource& source, int depth, ObjectKind element_kind, OBJECT& object) {
  object.kind = element_kind;
  // Under any, an element carries its own kind ahead of its value; otherwise the sequence's kind
  // serves and nothing is read here.
  if (element_kind == ObjectKind::any) object.kind = ObjectKind{read_signed_varint(source)};
  if (element_kind == ObjectKind::symbol_names) object.kind = ObjectKind::string;
  return read_value(source, depth, object);
}

}  // namespace

std::int32_t read_groups(std::uint8_t first_byte, std::int32_t first_bits, ByteSource& source) {
  std::int32_t value = first_bits;
  append_groups(first_byte, value, [&](std::uint8_t& byte) {
    // Tested before the shift that makes room for the next group: with seven bits to a group, a
    // value above 16777215 would overflow 32 signed bits.
    if (value > std::numeric_limits<std::int32_t>::max() >> kGroupBits)
      invalid_file("number too large", value);
    byte = read_u8(source);
    return true;
  });
  return value;
}

std::int32_t read_varint_tail(std::uint8_t first_byte, ByteSource& source) {
  // Drops the sign bit: when no group follows, a first byte of 0x45 yields 5 here and -5 from
  // read_signed_varint.
  return read_groups(first_byte, first_byte & kFirstGroupMask, source);
}

std::int32_t read_signed_varint(ByteSource& source) {
  const std::uint8_t first_byte = read_u8(source);
  const std::int32_t magnitude = read_varint_tail(first_byte, source);
  return (first_byte & kNegative) != 0 ? -magnitude : magnitude;
}

FAT_STR GET_FAT_STR(ByteSource& source) {
  const std::int32_t length = read_signed_varint(source);
  if (length < 0) invalid_file("negative string length", length);
  return allocating("GET_FAT_STR", [&] {
    // Grows with the units read instead of reserving length, so a false length meets the end of
    // the file before it can claim much memory.
    std::u16string text;
    while (std::ssize(text) < length) text += static_cast<FAT_CHAR>(read_u16_be(source));
    return FAT_STR_COPY(text, "GET_FAT_STR");
  });
}

FAT_STR get_string(ByteSource& source) {
  return is_scrambled(source.file_type) ? get_scrambled_string(source) : GET_FAT_STR(source);
}

FAT_STR GET_IO_SYMBOL(ByteSource& source) { return skip_package_name(source) ? get_string(source) : nullptr; }

std::unique_ptr<BYTE_BLOCK> GET_BYTE_BLOCK(ByteSource& source) {
  const std::int32_t length = read_signed_varint(source);
  std::unique_ptr block = allocating("GET_BYTE_BLOCK", [&] {
    if (length < 0) throw std::bad_array_new_length();
    // Capped at what the file still holds: a length of 5000 with 300 bytes left makes a block of
    // 300, which is kept with a warning.
    return std::make_unique<BYTE_BLOCK>(std::min<std::int64_t>(length, bytes_left(source)));
  });
  if (!block) return nullptr;
  if (!block->empty()) block->resize(std::fread(block->data(), 1, block->size(), source.stream));
  source.count += std::ssize(*block);
  if (std::ssize(*block) < length) print_warning("Read error", "GET_BYTE_BLOCK", std::ssize(*block));
  return block;
}

std::unique_ptr<OBJECT> get_object(ByteSource& source, int depth) {
  std::unique_ptr object = allocating("GET_SEQUENCE", [] { return std::make_unique<OBJECT>(); });
  return object && read_element(source, depth, ObjectKind::any, *object) ? std::move(object) : nullptr;
}

std::unique_ptr<SEQUENCE> get_sequence(ByteSource& source, int depth) {
  // Tested before anything is read, since each level takes stack: depth 64 passes and 65 throws.
  if (depth > kDeepestNesting) invalid_file("sequences nested too deeply", depth);
  const std::int32_t count = read_signed_varint(source);
  const ObjectKind kind{read_signed_varint(source)};
  // An empty sequence may carry any kind, as no element will be read by it.
  if (count != 0 && kind != ObjectKind::symbol_names && kind != ObjectKind::any && !is_object_kind(kind)) {
    raise_error("Illegal sequence type", "get_sequence", static_cast<int>(kind));
    return nullptr;
  }
  return allocating("GET_SEQUENCE", [&]() -> std::unique_ptr<SEQUENCE> {
    if (count < 0) throw std::bad_array_new_length();
    // One package name stands before the whole list, not before each symbol, which is why
    // read_element treats these elements as strings and not as io_symbol.
    if (count > 0 && kind == ObjectKind::symbol_names && !skip_package_name(source)) return nullptr;
    auto sequence = std::make_unique<SEQUENCE>();
    sequence->element_kind = kind;
    while (std::ssize(sequence->items) < count) {
      if (!read_element(source, depth, kind, sequence->items.emplace_back())) return nullptr;
    }
    return sequence;
  });
}

}  // namespace fsm
