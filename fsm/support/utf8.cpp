/*
 * Decodes and encodes Unicode text one code point at a time. The conversions between the three
 * forms all run through convert, which picks a `read` overload by the type of the source unit and
 * is handed the encoder for the target. The fat string functions use the same pieces: decoding
 * goes through the UTF-8 `read`, encoding through utf16_to_utf8. A source position moves only past
 * what has been dealt with, so a caller can tell where a conversion stopped.
 */
#include "fsm/support/utf8.h"

#include <algorithm>
#include <bit>

#include "fsm/support/io.h"
#include "platform/encoding.h"

namespace fsm {
namespace {

constexpr std::size_t kLongestLegalSequence = 4;
constexpr std::size_t kLongestAnnouncedSequence = 6;

unsigned char value_of(char byte) { return static_cast<unsigned char>(byte); }

bool is_continuation(char byte) { return std::countl_one(value_of(byte)) == 1; }

// Counts the leading one bits: 0x41 has none and gives 1, 0xC3 gives 2, 0xE2 gives 3. A stray
// continuation byte such as 0x80 also gives 1, and is_legal_utf8 refuses it later. The result is
// never 0, so loops that step by it always advance.
std::size_t announced_length(char first) {
  return std::clamp<std::size_t>(std::countl_one(value_of(first)), 1, kLongestAnnouncedSequence);
}

// The overloads of `read` take one code point off a source that is not empty, and stay put when they fail.

Conversion read(const char*& source, const char* end, Strictness strictness, char32_t& c) {
  const std::size_t length = announced_length(*source);
  // With a null end this test is skipped, and is_legal_utf8 keeps the read inside the text because
  // a terminator is no continuation byte.
  if (end && length > static_cast<std::size_t>(end - source)) return Conversion::source_exhausted;
  if (!is_legal_utf8(source, length)) return Conversion::source_illegal;
  // The mask strips the length bits of the first byte, and each further byte adds six bits. For E2
  // 82 AC: 0xE2 & 0x1F = 2, then 0x82, then 0x20AC.
  c = value_of(*source) & (0xFFU >> length);
  for (std::size_t i = 1; i < length; ++i) c = c << 6 | (value_of(source[i]) & 0x3FU);
  // ED A0 80 has a legal shape but decodes to U+D800, so surrogates need this test of their own.
  if (strictness == Strictness::strict && platform::is_surrogate(c)) return Conversion::source_illegal;
  source += length;
  return Conversion::ok;
}

Conversion read(const char16_t*& source, const char16_t* end, Strictness strictness, char32_t& c) {
  const platform::Decoded next = platform::decode({source, end});
  const bool whole = next.status == platform::Decoded::Status::ok;
  // Only ill_formed is refused in strict mode. Any other status that is not ok falls through, and
  // the single unit is taken as the code point.
  if (next.status == platform::Decoded::Status::ill_formed && strictness == Strictness::strict) {
    return Conversion::source_illegal;
  }
  c = whole ? next.code_point : *source;
  source += whole ? next.length : 1;
  return Conversion::ok;
}

// One unit is a whole code point, so the end is not needed and source_exhausted cannot occur.
Conversion read(const char32_t*& source, const char32_t*, Strictness strictness, char32_t& c) {
  const bool too_large = *source > platform::kLastCodePoint;
  if (strictness == Strictness::strict && (too_large || platform::is_surrogate(*source))) {
    return Conversion::source_illegal;
  }
  c = too_large ? kReplacementCharacter : *source;
  ++source;
  return Conversion::ok;
}

// Gives UTF-32 the same signature as the platform encoders, as convert expects.
std::u32string encode_utf32(char32_t c) { return {c}; }

// `next` runs ahead while `source` stays at the start of the code point until its units are
// written. After target_exhausted the caller can therefore go on from `source` with a fresh
// buffer, and nothing is lost or written twice.
template <class From, class To>
Conversion convert(const From*& source, const From* source_end, To*& target, To* target_end,
                   Strictness strictness, std::basic_string<To> (*encode)(char32_t)) {
  for (const From* next = source; source < source_end; source = next) {
    char32_t c = 0;
    if (const Conversion result = read(next, source_end, strictness, c); result != Conversion::ok)
      return result;
    const std::basic_string<To> units = encode(c);
    // The units are written together or not at all: a surrogate pair with one unit of room left
    // writes nothing.
    if (std::ssize(units) > target_end - target) return Conversion::target_exhausted;
    target = std::ranges::copy(units, target).out;
  }
  return Conversion::ok;
}

}  // namespace

bool is_legal_utf8(const char* bytes, std::size_t length) {
  if (length == 0 || length > kLongestLegalSequence || length != announced_length(bytes[0])) return false;
  // Stopping at the first stranger also stops at a terminator.
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(bytes[i])) return false;
  }
  const unsigned char first = value_of(bytes[0]);
  // These first bytes narrow the range of the second. E0 9F BF would be 0x7FF, which fits in two
  // bytes, and F0 with less than 0x90 would fit in three; F4 90 80 80 would be 0x110000, beyond
  // the last code point.
  switch (first) {
    case 0xE0:
      return value_of(bytes[1]) >= 0xA0;
    case 0xF0:
      return value_of(bytes[1]) >= 0x90;
    case 0xF4:
      return value_of(bytes[1]) <= 0x8F;
    default:
      // Refuses 0x80 to 0xBF, which cannot start a sequence, C0 and C1, which could only encode
      // ASCII in two bytes, and F5 upwards, which lie above U+10FFFF.
      return first < 0x80 || (first >= 0xC2 && first < 0xF4);
  }
}

bool is_legal_utf8_sequence(const char* bytes, const char* end) {
  // is_legal_utf8 knows no end, so the room must be checked before it is called.
  return bytes < end && announced_length(*bytes) <= static_cast<std::size_t>(end - bytes) &&
         is_legal_utf8(bytes, announced_length(*bytes));
}

bool contains_utf8(std::string_view text) {
  // The byte is taken by reference because its address is needed to look at those after it. One
  // legal multi-byte sequence is enough; plain ASCII gives false.
  return std::ranges::any_of(text, [&](const char& byte) {
    return announced_length(byte) > 1 && is_legal_utf8_sequence(&byte, text.data() + text.size());
  });
}

std::size_t utf8_char_count(std::string_view text) {
  std::size_t count = 0;
  // Steps by the announced length without checking the bytes, so a sequence cut off at the end
  // still counts as one.
  for (std::size_t i = 0; i < text.size(); i += announced_length(text[i])) ++count;
  return count;
}

Conversion utf8_decode_char(const char*& position, const char* end, FAT_CHAR& c) {
  if (position == end) return Conversion::source_exhausted;
  char32_t code_point = 0;
  const Conversion result = read(position, end, Strictness::strict, code_point);
  // U+1F600 is decoded without failure and its four bytes are passed, but it does not fit a
  // FAT_CHAR and becomes U+FFFD.
  const bool fits = result == Conversion::ok && code_point < platform::kFirstSupplementary;
  c = fits ? static_cast<FAT_CHAR>(code_point) : kReplacementCharacter;
  return result;
}

Conversion read_utf8_char(const char*& position, FAT_CHAR& c) {
  const Conversion result = utf8_decode_char(position, nullptr, c);
  // Skipping a byte lets a reading loop go on. A terminator is no failure: it gives 0 and is
  // passed too, so the caller must stop at 0.
  if (result != Conversion::ok) ++position;
  return result;
}

// The target has no end to check. Each round takes at least one byte and writes one unit, so it
// needs room for as many units as there are source bytes, plus the terminator.
Conversion utf8_to_fat(const char*& source, const char* source_end, FAT_CHAR*& target) {
  const char* const text = source;
  Conversion last_failure = Conversion::ok;
  while (source < source_end) {
    const Conversion result = utf8_decode_char(source, source_end, *target++);
    if (result == Conversion::ok) continue;
    io_fprintf(stderr, "'%c' (0x%X) in '%.*s' is an illegal UTF-8 character.\n", *source, value_of(*source),
               static_cast<int>(source_end - text), text);
    last_failure = result;
    // Passing one byte, not the announced length, keeps what follows: C3 41 gives U+FFFD and then
    // 'A'.
    ++source;
  }
  *target = 0;
  return last_failure;
}

Conversion fat_char_to_utf8(FAT_CHAR c, char* target, char* target_end) {
  return fat_to_utf8({&c, 1}, target, target_end);
}

Conversion fat_to_utf8(FatView text, char* target, char* target_end) {
  if (target == target_end) return Conversion::target_exhausted;
  const FAT_CHAR* source = text.data();
  // One byte is held back for the terminator. The call advances the local `target`, so the
  // terminator lands right after the last whole character.
  const Conversion result =
      utf16_to_utf8(source, source + text.size(), target, target_end - 1, Strictness::lenient);
  *target = '\0';
  return result;
}

std::size_t fat_utf8_size(FatView text) {
  std::size_t size = 1;
  // Units are measured singly, while fat_to_utf8 joins surrogate pairs, so the size may be more
  // than is written.
  for (const FAT_CHAR c : text) size += platform::encode_utf8(c).size();
  return size;
}

Conversion utf32_to_utf16(const char32_t*& source, const char32_t* source_end, char16_t*& target,
                          char16_t* target_end, Strictness strictness) {
  return convert(source, source_end, target, target_end, strictness, platform::encode_utf16);
}

Conversion utf16_to_utf32(const char16_t*& source, const char16_t* source_end, char32_t*& target,
                          char32_t* target_end, Strictness strictness) {
  return convert(source, source_end, target, target_end, strictness, encode_utf32);
}

Conversion utf16_to_utf8(const char16_t*& source, const char16_t* source_end, char*& target, char* target_end,
                         Strictness strictness) {
  return convert(source, source_end, target, target_end, strictness, platform::encode_utf8);
}

Conversion utf8_to_utf16(const char*& source, const char* source_end, char16_t*& target, char16_t* target_end,
                         Strictness strictness) {
  // The end must be a real one: the null that utf8_decode_char accepts has no meaning in convert's
  // loop.
  return convert(source, source_end, target, target_end, strictness, platform::encode_utf16);
}

Conversion utf32_to_utf8(const char32_t*& source, const char32_t* source_end, char*& target, char* target_end,
                         Strictness strictness) {
  return convert(source, source_end, target, target_end, strictness, platform::encode_utf8);
}

Conversion utf8_to_utf32(const char*& source, const char* source_end, char32_t*& target,
                         char32_t* target_end) {
  // Lenient lets encoded surrogates through, but malformed bytes still stop the conversion.
  return convert(source, source_end, target, target_end, Strictness::lenient, encode_utf32);
}

}  // namespace fsm
