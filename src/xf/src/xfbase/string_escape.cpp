/*
 * Turns bytes into backslash escapes and back, and takes name and value pairs out of an argument
 * array. Escaping runs one loop twice, first without a buffer to learn the length, then into a
 * string of that size. Unescaping needs a single pass, because no escape yields more bytes than it
 * takes up.
 */
#include "xfbase/string_escape.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// The bytes that are escaped by a letter, and their letters.
constexpr std::string_view kLetteredBytes = "\n\r\t\\";
// Must keep the order of the bytes above, since a position found in one is used as an index into
// the other.
constexpr std::string_view kLetters = "nrt\\";

struct NumericEscape {
  std::size_t letters;
  std::size_t digits;
  int base;
};
constexpr NumericEscape kOctalEscape{0, 3, 8};
constexpr NumericEscape kByteEscape{1, 2, 16};
constexpr NumericEscape kUnitEscape{1, 4, 16};

constexpr bool IsControl(unsigned char byte) { return byte < 0x20 || (byte >= 0x80 && byte <= 0x9F); }

std::uint32_t Escape(std::string_view text, char* buffer) {
  std::uint64_t length = 0;
  for (const char byte : text) {
    // The zeros after the first byte end the form, so a plain byte counts as a text of length 1. A
    // NUL does not stay plain: it is a control byte and becomes \x00.
    char form[sizeof "\\xHH"] = {byte};
    if (const std::size_t index = kLetteredBytes.find(byte); index != std::string_view::npos) {
      std::snprintf(form, sizeof form, "\\%c", kLetters[index]);
    } else if (IsControl(byte)) {
      // Where char is signed, 0x80 without the cast would print as FFFFFF80.
      std::snprintf(form, sizeof form, "\\x%.2X", static_cast<unsigned char>(byte));
    }
    length += XFStringCopyText(form, buffer ? buffer + length : nullptr);
  }
  if (buffer) buffer[length] = '\0';
  return XFCount(length);
}

// This and the next take what follows a backslash off the text, and return the end of what they write.
char* UnescapeNumber(std::string_view& text, NumericEscape form, char* out) {
  const std::string_view escape = text.substr(0, form.letters + form.digits);
  text.remove_prefix(escape.size());

  const std::string_view digits = escape.substr(form.letters);
  const char* end = digits.data() + digits.size();
  unsigned value = 0;
  // With too few digits, or one outside the base, the escape stays as text without its backslash:
  // \x4G gives x4G.
  if (digits.size() < form.digits || std::from_chars(digits.data(), end, value, form.base).ptr != end) {
    return std::ranges::copy(escape, out).out;
  }
  *out = static_cast<char>(value);
  return out + 1;
}

char* UnescapeOne(std::string_view& text, char* out) {
  const char first = text.front();
  if (first >= '0' && first <= '9') return UnescapeNumber(text, kOctalEscape, out);
  if (first == 'x') return UnescapeNumber(text, kByteEscape, out);
  if (first == 'u') return UnescapeNumber(text, kUnitEscape, out);

  text.remove_prefix(1);
  const std::size_t index = kLetters.find(first);
  *out = index == std::string_view::npos ? first : kLetteredBytes[index];
  return out + 1;
}

XFString* Unescape(std::string_view text) {
  XFString* result = XFStringCreate(XFCount(text.size()));
  if (!result) return nullptr;
  char* out = result->chars;
  while (!text.empty()) {
    const char byte = text.front();
    text.remove_prefix(1);
    // A backslash that ends the text has nothing to escape and is kept.
    if (byte == '\\' && !text.empty()) {
      out = UnescapeOne(text, out);
    } else {
      *out++ = byte;
    }
  }
  XFStringSetLength(result, XFCount(out - result->chars));
  return result;
}

}  // namespace

XFString* XFStringEscape(const XFString* string) {
  if (!string) return nullptr;
  XFString* result = XFStringCreate(Escape(XFStringView(string), nullptr));
  if (result) XFStringSetLength(result, Escape(XFStringView(string), result->chars));
  return result;
}

XFString* XFStringUnescape(const XFString* string) {
  return string ? Unescape(XFStringView(string)) : nullptr;
}

XFString* XFStringUnescapeChars(const char* chars, std::uint32_t count) {
  return chars ? Unescape(XFTextView(chars, count)) : nullptr;
}

std::uint32_t XFStringEscapeChars(const char* text, char* buffer) { return Escape(XFTextView(text), buffer); }

std::uint32_t XFStringCopyText(const char* text, char* buffer) {
  const std::string_view bytes = XFTextView(text);
  if (buffer) std::ranges::copy(bytes, buffer);
  return XFCount(bytes.size());
}

XFString* XFStringTakeNamedValue(int* count, const char** texts, const char* name) {
  constexpr int kPair = 2;
  if (!count || !texts || !name) return nullptr;
  // In an odd count, the last name has no value and is not looked at.
  for (int i = 0; *count - i >= kPair; i += kPair) {
    if (!texts[i] || std::string_view(texts[i]) != name) continue;
    XFString* value = Unescape(XFTextView(texts[i + 1]));
    if (!value) return nullptr;
    // The array changes only now that the value exists. With 6 texts and a match at 2, texts 4 and
    // 5 move to 2 and 3, and the count becomes 4.
    std::copy(texts + i + kPair, texts + *count, texts + i);
    *count -= kPair;
    return value;
  }
  return nullptr;
}
