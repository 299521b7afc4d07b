/*
 * Writes fat characters to a stream as bytes, as UTF-8 or with escapes. Small helpers build the
 * form of one character as a string, print_text writes it, and print_each runs a character printer
 * over a string and adds up the counts. The quoting printers ask needs_quotes first and otherwise
 * write the plain or escaped form. FAT_TO_THIN_ESCAPED builds such forms in memory instead.
 */
#include "fsm/support/fat_printing.h"

#include <algorithm>
#include <string>

#include "fsm/support/errors.h"
#include "fsm/support/io.h"
#include "platform/encoding.h"

namespace fsm {
namespace {

constexpr FAT_CHAR kDelete = 0x7F;
constexpr FAT_CHAR kNoBreakSpace = 0xA0;
// Reached by \x01 and by a newline written as \n inside two quotes; UTF-8 needs at most three
// bytes for a 16-bit character.
constexpr std::size_t kLongestEscape = 4;

unsigned char high_byte(FAT_CHAR c) { return static_cast<unsigned char>(c >> 8); }
unsigned char low_byte(FAT_CHAR c) { return static_cast<unsigned char>(c); }

// The letter that follows a backslash for this character; 0 when it has none.
char escape_letter(FAT_CHAR c) {
  // The two strings run in parallel: a newline is at index 1 of the first, and index 1 of the
  // second is 'n'.
  const std::size_t index = FatView(u"\b\t\n\v\r").find(c);
  return index == FatView::npos ? '\0' : "btnvr"[index];
}

std::string quoted_form(FAT_CHAR c) {
  if (const char letter = escape_letter(c)) return {'"', '\\', letter, '"'};
  if (c == u'"') return {'%', '"'};
  return {'"', static_cast<char>(c), '"'};
}

bool needs_quotes(FAT_CHAR c, const char* special) {
  // The is_thin test must come before the cast, which drops the high byte: 0x0141 would otherwise
  // match a special 'A'.
  return special && is_thin(c) &&
         (c == u'%' || std::string_view(special).find(static_cast<char>(c)) != std::string_view::npos);
}

std::string utf8_form(FAT_CHAR c) {
  if (fat_char_printable(c)) return platform::encode_utf8(c);
  // Two digits are enough, because the characters that fat_char_printable refuses are all 0x7F or
  // below.
  constexpr std::string_view kDigits = "0123456789abcdef";
  return {'\\', 'x', kDigits[low_byte(c) / 16], kDigits[low_byte(c) % 16]};
}

int print_text(const std::string& text, std::FILE* stream) {
  io_fprintf(stream, "%s", text.c_str());
  return static_cast<int>(text.size());
}

template <class... Arguments>
int print_each(FatView text, int (*print)(FAT_CHAR, Arguments...), Arguments... arguments) {
  int count = 0;
  for (const FAT_CHAR c : text) count += print(c, arguments...);
  return count;
}

}  // namespace

bool is_printable_byte(FAT_CHAR c) {
  // Carriage return and 0x80 to 0xA0 are refused here, though fat_char_printable accepts them.
  return (c >= u'\b' && c <= u'\f') || (c >= u' ' && c < kDelete) || (c > kNoBreakSpace && is_thin(c));
}

bool fat_char_printable(FAT_CHAR c) { return (c >= u'\a' && c <= u'\r') || (c >= u' ' && c != kDelete); }

char SHORT2HEX(unsigned value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  if (value < kDigits.size()) return kDigits[value];
  raise_error("Invalid hex number", "SHORT2HEX", value);
  return '?';
}

void FPRINTF_CHAR_AS_HEX(unsigned char byte, std::FILE* stream) {
  // Both halves of a byte lie in 0 to 15, so SHORT2HEX cannot fail here: 0xAB gives 10 and 11,
  // written as AB.
  io_putc(SHORT2HEX(byte / 16), stream);
  io_putc(SHORT2HEX(byte % 16), stream);
}

int print_fat_char_plain(FAT_CHAR c, std::FILE* stream) {
  if (is_thin(c)) {
    io_fprintf(stream, "%c", c);
    return 1;
  }
  io_fprintf(stream, "<%d,%d>", high_byte(c), low_byte(c));
  // The length of the shortest form, such as <1,0>; <30,172> takes eight columns and still counts
  // 5.
  return 5;
}

int print_fat_string_plain(FatView text, std::FILE* stream) {
  return print_each(text, print_fat_char_plain, stream);
}

int print_fat_char(FAT_CHAR c, std::FILE* stream) {
  if (is_printable_byte(c)) return print_fat_char_plain(c, stream);
  print_text(is_thin(c) ? "\\x" : "\\u", stream);
  if (!is_thin(c)) FPRINTF_CHAR_AS_HEX(high_byte(c), stream);
  FPRINTF_CHAR_AS_HEX(low_byte(c), stream);
  return is_thin(c) ? 1 : 6;
}

int print_utf8_char(FAT_CHAR c, std::FILE* stream) {
  print_text(utf8_form(c), stream);
  return fat_char_printable(c) ? 0 : 1;
}

int print_utf8_string(FatView text, std::FILE* stream) { return print_each(text, print_utf8_char, stream); }

int print_utf8_char_escaped(FAT_CHAR c, std::FILE* stream) {
  if (c > kDelete) return print_utf8_char(c, stream);
  if (const char letter = escape_letter(c)) return print_text({'\\', letter}, stream);
  if (c == u'"') return print_text(quoted_form(c), stream);
  if (c == u'\\') return print_text("\\\\", stream);
  // What is left is 0x7F or below, so it goes out as a single byte.
  print_fat_char_plain(c, stream);
  return 2;
}

int print_utf8_symbol(FatView text, std::FILE* stream) {
  // Only a name that consists of this one character gets the percent sign; the 0 in "10" is
  // written bare.
  if (text == u"%" || text == u"0" || text == u"?")
    return print_text({'%', static_cast<char>(text[0])}, stream);
  return print_each(text, print_utf8_char_escaped, stream);
}

int print_fat_char_quoted(FAT_CHAR c, std::FILE* stream, const char* special) {
  return needs_quotes(c, special) ? print_text(quoted_form(c), stream) : print_fat_char(c, stream);
}

int print_fat_string_quoted(FatView text, std::FILE* stream, const char* special) {
  return print_each(text, print_fat_char_quoted, stream, special);
}

int print_utf8_char_quoted(FAT_CHAR c, std::FILE* stream, const char* special) {
  if (needs_quotes(c, special)) return print_text(quoted_form(c), stream);
  // A printable character counts its UTF-8 bytes here, so 0xE9 adds 2, while print_utf8_char would
  // count it as 0.
  return fat_char_printable(c) ? print_text(utf8_form(c), stream) : print_utf8_char(c, stream);
}

int print_utf8_string_quoted(FatView text, std::FILE* stream, const char* special) {
  return print_each(text, print_utf8_char_quoted, stream, special);
}

char* FAT_TO_THIN_ESCAPED(FatView text, char* target) {
  char* end = target;
  for (const FAT_CHAR c : text) {
    // For example, the three characters of "a b" become a" "b, which is five bytes.
    const bool quoted = escape_letter(c) != 0 || FatView(u" 0?\"").find(c) != FatView::npos;
    const std::string form = quoted ? quoted_form(c) : utf8_form(c);
    end = std::ranges::copy(form, end).out;
  }
  *end = '\0';
  return target;
}

ThinString FAT_TO_THIN_ESCAPED(FatView text) {
  ThinString result =
      allocating("FAT_TO_THIN", [&] { return std::make_unique<char[]>(kLongestEscape * text.size() + 1); });
  if (result) FAT_TO_THIN_ESCAPED(text, result.get());
  return result;
}

}  // namespace fsm
