#include "platform/encoding.h"

#include <algorithm>
#include <bit>

namespace platform {
namespace {

static_assert(kWindows1252Extras.size() == 0x20);

// The smallest character that needs a UTF-8 sequence of each length.
constexpr char32_t kFirstOfLength[] = {0, 0, 0x80, 0x800, kFirstSupplementary};
constexpr std::size_t kLongestSequence = 4;
constexpr int kContinuationBits = 6;
constexpr unsigned kContinuationMark = 0x80;
constexpr unsigned kContinuationMask = 0x3F;

int leading_ones(char byte) { return std::countl_one(static_cast<unsigned char>(byte)); }

// The bytes are the low halves of the units. Returns false when any has to become a substitute.
bool mend_bytes_beyond_ascii(std::u16string_view text, char* bytes) {
  bool exact = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (from_windows_1252(bytes[i]) == text[i]) continue;
    const std::size_t extra = kWindows1252Extras.find(text[i]);
    const bool found = extra != std::u16string_view::npos;
    bytes[i] = found ? static_cast<char>(kFirstWindows1252Extra + extra) : kSubstitute;
    exact = exact && found;
  }
  return exact;
}

template <class Result, class Text>
std::optional<Result> transcode(Text text, Result (*encode)(char32_t)) {
  Result result;
  while (!text.empty()) {
    const Decoded next = decode(text);
    if (next.status != Decoded::Status::ok) return std::nullopt;
    result += encode(next.code_point);
    text.remove_prefix(next.length);
  }
  return result;
}

}  // namespace

std::u16string from_windows_1252(std::string_view text) {
  std::u16string units(text.size(), u'\0');
  std::ranges::transform(text, units.begin(), [](char byte) { return from_windows_1252(byte); });
  return units;
}

bool to_windows_1252(std::u16string_view text, char* bytes) {
  unsigned all_bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[i] = static_cast<char>(text[i]);
    all_bits |= text[i];
  }
  return all_bits < kFirstWindows1252Extra || mend_bytes_beyond_ascii(text, bytes);
}

Windows1252Text to_windows_1252(std::u16string_view text) {
  Windows1252Text result{std::string(text.size(), '\0'), false};
  result.exact = to_windows_1252(text, result.bytes.data());
  return result;
}

Decoded decode(std::string_view utf8) {
  if (utf8.empty()) return {Decoded::Status::truncated};
  const std::size_t length = leading_ones(utf8[0]);
  char32_t code_point = static_cast<unsigned char>(utf8[0]) & (0xFFU >> length);
  if (length == 0) return {Decoded::Status::ok, code_point, 1};
  if (length == 1 || length > kLongestSequence) return {Decoded::Status::ill_formed};

  for (std::size_t i = 1; i < length; ++i) {
    if (i == utf8.size()) return {Decoded::Status::truncated};
    if (leading_ones(utf8[i]) != 1) return {Decoded::Status::ill_formed};
    code_point = code_point << kContinuationBits | (utf8[i] & kContinuationMask);
  }
  if (code_point < kFirstOfLength[length] || code_point > kLastCodePoint || is_surrogate(code_point)) {
    return {Decoded::Status::ill_formed};
  }
  return {Decoded::Status::ok, code_point, length};
}

Decoded decode(std::u16string_view utf16) {
  if (utf16.empty()) return {Decoded::Status::truncated};
  if (!is_surrogate(utf16[0])) return {Decoded::Status::ok, utf16[0], 1};
  if (is_low_surrogate(utf16[0])) return {Decoded::Status::ill_formed};
  if (utf16.size() == 1) return {Decoded::Status::truncated};
  if (!is_low_surrogate(utf16[1])) return {Decoded::Status::ill_formed};
  return {Decoded::Status::ok, join_surrogates(utf16[0], utf16[1]), 2};
}

std::string encode_utf8(char32_t code_point) {
  std::size_t length = 1;
  while (length < kLongestSequence && code_point >= kFirstOfLength[length + 1]) ++length;

  std::string bytes(length, '\0');
  for (std::size_t i = length - 1; i > 0; --i, code_point >>= kContinuationBits) {
    bytes[i] = static_cast<char>(kContinuationMark | (code_point & kContinuationMask));
  }
  const unsigned length_mark = length == 1 ? 0 : ~(0xFFU >> length);
  bytes[0] = static_cast<char>(length_mark | code_point);
  return bytes;
}

std::u16string encode_utf16(char32_t code_point) {
  if (code_point < kFirstSupplementary) return {static_cast<char16_t>(code_point)};
  code_point -= kFirstSupplementary;
  return {static_cast<char16_t>(kFirstHighSurrogate + (code_point >> kSurrogateBits)),
          static_cast<char16_t>(kFirstLowSurrogate + (code_point & kSurrogateMask))};
}

std::optional<std::string> to_utf8(std::u16string_view text) { return transcode(text, encode_utf8); }

std::optional<std::u16string> from_utf8(std::string_view text) { return transcode(text, encode_utf16); }

}  // namespace platform
