/*
 * Converts between UTF-8 and UTF-16 one character at a time. Both TakeCharacter overloads remove a
 * character from the front of a view, which must not be empty, and return kReplacement for
 * malformed input. FromUtf8 and ToUtf8 call them until the view is empty and encode each result,
 * so bad input never stops a conversion.
 */
#include "tools/tzelko_check/utf8.h"

#include <algorithm>
#include <bit>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;

bool IsHigh(char32_t c) { return (c & ~0x3FFU) == kHighSurrogates; }
bool IsLow(char32_t c) { return (c & ~0x3FFU) == kLowSurrogates; }
int EncodedLength(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < kFirstPaired ? 3 : 4; }

// Until the whole sequence proves valid, only the lead byte is consumed, so the bytes after a bad
// lead are read again: E2 41 gives U+FFFD, then A.
char32_t TakeCharacter(std::string_view& bytes) {
  const auto lead = static_cast<unsigned char>(bytes.front());
  bytes.remove_prefix(1);
  const int length = std::countl_one(lead);
  if (length == 0) return lead;
  if (length == 1 || length - 1 > std::ssize(bytes)) return kReplacement;

  char32_t c = lead & (0xFF >> length);
  for (const char byte : bytes.substr(0, length - 1)) {
    if ((byte & 0xC0) != 0x80) return kReplacement;
    c = c << 6 | (byte & 0x3F);
  }
  // The length test refuses overlong forms: C0 80 decodes to 0, which needs one byte, not two.
  if (EncodedLength(c) != length || c > kLastCharacter || IsHigh(c) || IsLow(c)) return kReplacement;
  bytes.remove_prefix(length - 1);
  return c;
}

char32_t TakeCharacter(std::u16string_view& text) {
  const char32_t first = text.front();
  text.remove_prefix(1);
  if (!IsHigh(first) && !IsLow(first)) return first;
  if (IsLow(first) || text.empty() || !IsLow(text.front())) return kReplacement;
  const char32_t second = text.front();
  text.remove_prefix(1);
  return kFirstPaired + ((first - kHighSurrogates) << 10) + (second - kLowSurrogates);
}

}  // namespace

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string text;
  while (!bytes.empty()) {
    const char32_t c = TakeCharacter(bytes);
    if (c < kFirstPaired) {
      text += static_cast<char16_t>(c);
    } else {
      // U+1F600 becomes D83D DE00.
      text += static_cast<char16_t>(kHighSurrogates + ((c - kFirstPaired) >> 10));
      text += static_cast<char16_t>(kLowSurrogates + (c & 0x3FF));
    }
  }
  return text;
}

std::string ToUtf8(std::u16string_view text) {
  constexpr unsigned char kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  std::string bytes;
  while (!text.empty()) {
    const char32_t c = TakeCharacter(text);
    int following = EncodedLength(c) - 1;
    // U+00E9 has one following byte: C0 | 3 gives C3, then 80 | 29 gives A9.
    bytes += static_cast<char>(kLeadMarks[following] | c >> 6 * following);
    while (following-- > 0) bytes += static_cast<char>(0x80 | (c >> 6 * following & 0x3F));
  }
  return bytes;
}

std::size_t CountCharacters(std::u16string_view text) {
  return text.size() - std::ranges::count_if(text, IsLow);
}
