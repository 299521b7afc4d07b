/*
 * Compares, copies and converts fat strings. The conversions from thin text share two converters,
 * one bytewise and one for UTF-8, which to_new runs into a fresh string and to_scratch into a
 * buffer that is kept between calls. Both rely on a text never giving more characters than it has
 * bytes, so the byte count sizes the result. The scratch buffers are shared state without a lock.
 */
#include "fsm/support/fat_string.h"

#include <algorithm>
#include <string>

#include "fsm/support/errors.h"
#include "fsm/support/utf8.h"
#include "platform/immortal.h"

namespace fsm {
namespace {

struct Scratch {
  FAT_STR text;
  // Counts the terminator too.
  std::size_t capacity = 0;
};

struct ScratchBuffers {
  Scratch bytewise;
  Scratch utf8;
};
constinit platform::Immortal<ScratchBuffers> scratch_buffers;

template <class Char>
std::unique_ptr<Char[]> make_string(std::size_t length, const char* routine) {
  return allocating(routine, [&] { return std::make_unique<Char[]>(length + 1); });
}

// Neither makes more characters than the text has bytes.
using Converter = void (*)(std::string_view text, FAT_CHAR* target);

void convert_bytes(std::string_view text, FAT_CHAR* target) {
  *std::ranges::transform(text, target, widen).out = 0;
}

void convert_utf8(std::string_view text, FAT_CHAR* target) {
  const char* position = text.data();
  utf8_to_fat(position, position + text.size(), target);
}

FAT_STR to_new(std::string_view text, Converter convert, const char* routine) {
  FAT_STR result = make_string<FAT_CHAR>(text.size(), routine);
  if (result) convert(text, result.get());
  return result;
}

const FAT_CHAR* to_scratch(std::string_view text, Converter convert, Scratch& scratch, const char* routine) {
  // A buffer of 8 characters takes at most 7 bytes of text, because the terminator needs the last
  // place.
  if (scratch.capacity <= text.size()) {
    FAT_STR larger = make_string<FAT_CHAR>(text.size(), routine);
    if (!larger) return nullptr;
    // Replacing the text frees the old buffer, so a pointer from an earlier call dangles once a
    // longer text arrives. If the allocation failed, the old buffer is still intact.
    scratch = {std::move(larger), text.size() + 1};
  }
  convert(text, scratch.text.get());
  return scratch.text.get();
}

bool is_letter(FAT_CHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

int FAT_STR_COMPARE(FatView a, FatView b) { return std::clamp(a.compare(b), -1, 1); }

// The subtraction is done in int, so it cannot wrap as 16-bit characters would.
int FAT_CHAR_COMPARE(FAT_CHAR a, FAT_CHAR b) { return std::clamp(a - b, -1, 1); }

int FAT_STR_COLLATE(FatView a, FatView b) {
  const auto [x, y] = std::ranges::mismatch(a, b);
  // When one string is a prefix of the other, or either differing character is above 0xFF, plain
  // order decides. The end tests come first, since x and y may not be dereferenced there.
  if (x == a.end() || y == b.end() || !is_thin(*x) || !is_thin(*y)) return FAT_STR_COMPARE(a, b);
  // A letter beats any other thin character, so "a" sorts before "1" although its value is higher.
  if (is_letter(*x) != is_letter(*y)) return is_letter(*x) ? -1 : 1;
  // Two letters, or two non-letters, go by value: 'B' against 'a' gives 66 - 97 = -31, so capitals
  // come first.
  return *x - *y;
}

std::size_t FAT_STR_LENGTH(const FAT_CHAR* text) { return FatView(text).size(); }

FAT_STR FAT_STR_COPY(FatView text, const char* routine) {
  FAT_STR copy = make_string<FAT_CHAR>(text.size(), routine);
  if (copy) FAT_STR_COPY_INTO(copy.get(), text);
  return copy;
}

FAT_CHAR* FAT_STR_COPY_INTO(FAT_CHAR* target, FatView text) {
  *std::ranges::copy(text, target).out = 0;
  return target;
}

FAT_STR INTEGER_TO_FSTRING(int number) {
  return to_new(std::to_string(number), convert_bytes, "INTEGER_TO_FSTRING");
}

FAT_STR THIN_TO_FAT(std::string_view text) { return to_new(text, convert_bytes, "THIN_TO_FAT"); }

char* FAT_TO_THIN(FatView text, char* target) {
  *std::ranges::transform(text, target, [](FAT_CHAR c) { return static_cast<char>(c); }).out = '\0';
  return target;
}

ThinString FAT_TO_THIN(FatView text) {
  ThinString result = make_string<char>(text.size(), "FAT_TO_THIN");
  if (result) FAT_TO_THIN(text, result.get());
  return result;
}

FAT_STR UTF8_THIN_TO_FAT(std::string_view text) { return to_new(text, convert_utf8, "UTF8_THIN_TO_FAT"); }

char* UTF8_FAT_TO_THIN(FatView text, char* target) {
  fat_to_utf8(text, target, target + fat_utf8_size(text));
  return target;
}

ThinString UTF8_FAT_TO_THIN(FatView text) {
  // fat_utf8_size already counts the terminator, and make_string adds one again, hence the
  // subtraction.
  ThinString result = make_string<char>(fat_utf8_size(text) - 1, "FAT_TO_THIN");
  if (result) UTF8_FAT_TO_THIN(text, result.get());
  return result;
}

const FAT_CHAR* THIN_TO_TEMP_FAT(std::string_view text) {
  return to_scratch(text, convert_bytes, scratch_buffers->bytewise, "THIN_TO_TEMP_FAT");
}

const FAT_CHAR* UTF8_THIN_TO_TEMP_FAT(std::string_view text) {
  return to_scratch(text, convert_utf8, scratch_buffers->utf8, "UTF8_THIN_TO_TEMP_FAT");
}

// This also sets the capacity to 0, so the next conversion allocates afresh, even for an empty
// text.
void FREE_TEMP_FAT() { scratch_buffers->bytewise = {}; }

void FREE_UTF8_TEMP_FAT() { scratch_buffers->utf8 = {}; }

}  // namespace fsm
