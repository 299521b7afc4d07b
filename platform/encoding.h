// Conversions between UTF-16, UTF-8 and Windows-1252 that give the same result on every platform.

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What stands in for a character that Windows-1252 lacks.
inline constexpr char kSubstitute = '?';

// Windows-1252 is Latin-1 but for the bytes 0x80 to 0x9F. As on Windows, the five of them that have no
// character of their own stand for the control character of the same number.
inline constexpr std::u16string_view kWindows1252Extras = u"€\x81‚ƒ„…†‡ˆ‰Š‹Œ\x8DŽ\x8F\x90‘’“”•–—˜™š›œ\x9DžŸ";
inline constexpr unsigned kFirstWindows1252Extra = 0x80;

constexpr char16_t from_windows_1252(char byte) {
  const char16_t code = static_cast<unsigned char>(byte);
  const unsigned extra = code - kFirstWindows1252Extra;
  return extra < kWindows1252Extras.size() ? kWindows1252Extras[extra] : code;
}
std::u16string from_windows_1252(std::string_view text);

// Writes one byte for each unit of the text. Returns false when any of them is a substitute.
bool to_windows_1252(std::u16string_view text, char* bytes);

struct Windows1252Text {
  std::string bytes;
  bool exact;  // False when the bytes hold substitutes.
};
Windows1252Text to_windows_1252(std::u16string_view text);

// One character taken from the front of a text.
struct Decoded {
  enum class Status { ok, truncated, ill_formed };
  Status status;
  char32_t code_point = 0;
  std::size_t length = 0;  // In units of the text.
};
Decoded decode(std::string_view utf8);
Decoded decode(std::u16string_view utf16);

// The units of one character.
std::string encode_utf8(char32_t code_point);
std::u16string encode_utf16(char32_t code_point);

// Both give nothing for ill-formed text.
std::optional<std::string> to_utf8(std::u16string_view text);
std::optional<std::u16string> from_utf8(std::string_view text);

inline constexpr char32_t kFirstHighSurrogate = 0xD800;
inline constexpr char32_t kFirstLowSurrogate = 0xDC00;
inline constexpr char32_t kLastSurrogate = 0xDFFF;
inline constexpr char32_t kFirstSupplementary = 0x10000;
inline constexpr char32_t kLastCodePoint = 0x10FFFF;
inline constexpr int kSurrogateBits = 10;
inline constexpr char32_t kSurrogateMask = (1U << kSurrogateBits) - 1;

constexpr bool is_surrogate(char32_t c) { return c >= kFirstHighSurrogate && c <= kLastSurrogate; }
constexpr bool is_high_surrogate(char32_t c) { return c >= kFirstHighSurrogate && c < kFirstLowSurrogate; }
constexpr bool is_low_surrogate(char32_t c) { return c >= kFirstLowSurrogate && c <= kLastSurrogate; }

constexpr char32_t join_surrogates(char16_t high, char16_t low) {
  return kFirstSupplementary + ((high & kSurrogateMask) << kSurrogateBits | (low & kSurrogateMask));
}

}  // namespace platform
