#include "xfbase/string.h"

#include <algorithm>
#include <initializer_list>

#include "xfbase/memory.h"

namespace {

constexpr char kTypeName[] = "XFString";
constexpr std::uint32_t kCapacityStep = 50;
constexpr std::uint32_t kDefaultTabWidth = 8;

// As `substr`, but a start beyond the end gives an empty view.
std::string_view Slice(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos) {
  return text.substr(std::min(start, text.size()), count);
}

// Gives each edit the string back, whatever became of it.
XFString* Edit(XFString* string, std::uint32_t position, std::uint32_t count, std::string_view replacement) {
  XFStringSplice(string, position, count, replacement);
  return string;
}

XFString* CreateFrom(std::string_view text) {
  return XFCreateRecord<XFString>(kTypeName,
                                  [&](XFString* string) { return XFStringSplice(string, 0, 0, text); });
}

// A view without data stands for an absent operand.
int Compare(std::string_view a, std::string_view b) {
  const int absence = XFStringCompareAbsence(a.data(), b.data());
  if (absence != kXFBothPresent) return absence;
  return std::clamp(a.compare(b), -1, 1);
}

int ComparePrefixes(std::string_view a, std::string_view b, std::uint32_t count) {
  const std::size_t length = count == kXFAll ? b.size() : count;
  return Compare(a.substr(0, length), b.substr(0, length));
}

std::uint32_t Find(std::string_view text, std::uint32_t start, std::string_view needle) {
  if (start >= text.size() || needle.empty()) return kXFNotFound;
  const std::uint32_t position = XFPosition(text.find(needle, start));
  const bool is_nul = needle.size() == 1 && needle[0] == '\0';
  return position == kXFNotFound && is_nul ? XFCount(text.size()) : position;
}

std::uint32_t FindReverse(std::string_view text, std::uint32_t start, std::string_view needle) {
  if (start < text.size()) text = text.substr(0, start + 1);
  return needle.empty() ? kXFNotFound : XFPosition(text.rfind(needle));
}

}  // namespace

XFString* XFStringCreate(std::uint32_t size_hint) {
  return XFCreateRecord<XFString>(kTypeName,
                                  [&](XFString* string) { return XFStringInit(string, size_hint); });
}

XFString* XFStringCreateEmpty() { return XFStringCreate(0); }

XFString* XFStringCreateFromCString(const char* text) { return XFStringCreateFromChars(text, kXFAll); }

XFString* XFStringCreateFromChars(const char* chars, std::uint32_t count) {
  return chars ? CreateFrom(XFTextView(chars, count)) : XFStringCreateEmpty();
}

XFString* XFStringCreateCopy(const XFString* string) { return XFStringSubstring(string, 0, kXFAll); }

XFString* XFStringSubstring(const XFString* string, std::uint32_t start, std::uint32_t count) {
  return string ? CreateFrom(Slice(XFStringView(string), start, count)) : nullptr;
}

XFErrorCode XFStringInit(XFString* string, std::uint32_t size_hint) {
  if (string) *string = {};
  return XFStringReserve(string, size_hint);
}

XFErrorCode XFStringDestroy(XFString* string) {
  if (!string) return kXFOk;
  XFFree(string->chars);
  *string = {};
  return kXFOk;
}

XFErrorCode XFStringDelete(XFString* string) {
  XFStringDestroy(string);
  XFFree(string);
  return kXFOk;
}

XFErrorCode XFStringInitWithBuffer(XFString* string, const char* chars, std::uint32_t length) {
  if (string) *string = XFStringBorrow(XFTextView(chars, length));
  return kXFOk;
}

XFString XFStringBorrow(std::string_view text) {
  return {const_cast<char*>(text.data()), 0, XFCount(text.size())};
}

const char* XFStringGetCString(const XFString* string) { return string ? string->chars : nullptr; }

std::uint32_t XFStringGetLength(const XFString* string) { return string ? string->length : 0; }

XFErrorCode XFStringClear(XFString* string) { return XFStringSetLength(string, 0); }

XFErrorCode XFStringTruncate(XFString* string, std::uint32_t length) {
  return XFStringSetLength(string, std::min(length, XFStringGetLength(string)));
}

XFErrorCode XFStringSetLength(XFString* string, std::uint32_t length) {
  if (!string || string->capacity == 0) return kXFOk;
  string->length = std::min(length, string->capacity - 1);
  string->chars[string->length] = '\0';
  return kXFOk;
}

XFErrorCode XFStringReserve(XFString* string, std::uint32_t length) {
  if (!string) return kXFOk;
  const std::uint64_t capacity = XFStringCapacityFor(std::uint64_t{std::max(length, string->length)} + 1);
  void* block = XFRealloc(string->chars, capacity);
  if (!block) return kXFOutOfMemory;
  string->chars = static_cast<char*>(block);
  string->capacity = XFCount(capacity);
  string->chars[string->length] = '\0';
  return kXFOk;
}

XFErrorCode XFStringEnsure(XFString* string, std::uint32_t length) {
  return string && length >= string->capacity ? XFStringReserve(string, length) : kXFOk;
}

std::uint64_t XFStringCapacityFor(std::uint64_t size) { return (size / kCapacityStep + 1) * kCapacityStep; }

// It builds the result in a new buffer, so the replacement may lie in the old one.
XFErrorCode XFStringSplice(XFString* string, std::uint32_t position, std::uint32_t count,
                           std::string_view replacement) {
  if (!string) return kXFOk;
  const std::string_view old = XFStringView(string);
  const std::string_view head = Slice(old, 0, position);
  const std::string_view tail = Slice(Slice(old, position), count);

  const std::uint64_t length = std::uint64_t{head.size()} + replacement.size() + tail.size();
  auto* chars = static_cast<char*>(XFMalloc(length + 1));
  if (!chars) return kXFOutOfMemory;
  char* end = chars;
  for (const std::string_view piece : {head, replacement, tail}) end = std::ranges::copy(piece, end).out;
  *end = '\0';

  XFFree(string->chars);
  *string = {chars, XFCount(length + 1), XFCount(length)};
  return kXFOk;
}

XFString* XFStringReplace(XFString* string, std::uint32_t position, std::uint32_t count, const char* source,
                          std::uint32_t source_offset, std::uint32_t source_count) {
  const bool counted = source && source_count != kXFAll;
  return Edit(string, position, count,
              counted ? std::string_view(source + source_offset, source_count)
                      : Slice(XFTextView(source), source_offset));
}

XFString* XFStringReplaceXFString(XFString* string, std::uint32_t position, std::uint32_t count,
                                  const XFString* source, std::uint32_t source_offset,
                                  std::uint32_t source_count) {
  return Edit(string, position, count, Slice(XFStringView(source), source_offset, source_count));
}

XFString* XFStringAssignCString(XFString* string, const char* text, std::uint32_t count) {
  return XFStringReplace(string, 0, kXFAll, text, 0, count);
}

XFString* XFStringAssign(XFString* string, const XFString* source, std::uint32_t offset,
                         std::uint32_t count) {
  return XFStringReplaceXFString(string, 0, kXFAll, source, offset, count);
}

XFString* XFStringAppendCString(XFString* string, const char* text, std::uint32_t count) {
  return XFStringReplace(string, XFStringGetLength(string), 0, text, 0, count);
}

XFString* XFStringAppend(XFString* string, const XFString* source, std::uint32_t count) {
  return XFStringReplaceXFString(string, XFStringGetLength(string), 0, source, 0, count);
}

XFString* XFStringAppendChar(XFString* string, char byte) { return XFStringAppendCString(string, &byte, 1); }

int XFStringCompare(const XFString* a, const XFString* b) {
  return Compare(XFStringView(a), XFStringView(b));
}

int XFStringCompareN(const XFString* a, const XFString* b, std::uint32_t count) {
  return ComparePrefixes(XFStringView(a), XFStringView(b), count);
}

int XFStringCompareCString(const XFString* string, const char* text) {
  return Compare(XFStringView(string), XFTextView(text));
}

int XFStringCompareCStringN(const XFString* string, const char* text, std::uint32_t count) {
  return ComparePrefixes(XFStringView(string), XFTextView(text), count);
}

int XFStringCompareAbsence(const void* a, const void* b) {
  if (a) return b ? kXFBothPresent : 1;
  return b ? -1 : 0;
}

// The PJW hash, over signed bytes.
std::uint32_t XFStringHash(const XFString* string) {
  constexpr int kShift = 4;
  constexpr std::uint32_t kTopBits = 0xF0000000;
  constexpr int kFoldDistance = 24;

  std::uint32_t hash = 0;
  for (const char byte : XFStringView(string)) {
    hash = (hash << kShift) + static_cast<signed char>(byte);
    const std::uint32_t top = hash & kTopBits;
    hash ^= top ^ (top >> kFoldDistance);
  }
  return hash;
}

std::uint32_t XFStringFindChar(const XFString* string, std::uint32_t start, char byte) {
  return XFStringFindCString(string, start, &byte, 1);
}

std::uint32_t XFStringFindCString(const XFString* string, std::uint32_t start, const char* text,
                                  std::uint32_t length) {
  return Find(XFStringView(string), start, XFTextView(text, length));
}

std::uint32_t XFStringFind(const XFString* string, const XFString* needle, std::uint32_t start) {
  return Find(XFStringView(string), start, XFStringView(needle));
}

std::uint32_t XFStringFindCharReverse(const XFString* string, std::uint32_t start, char byte) {
  return XFStringFindCStringReverse(string, start, &byte, 1);
}

std::uint32_t XFStringFindCStringReverse(const XFString* string, std::uint32_t start, const char* text,
                                         std::uint32_t length) {
  return FindReverse(XFStringView(string), start, XFTextView(text, length));
}

std::uint32_t XFStringFindReverse(const XFString* string, std::uint32_t start, const XFString* needle) {
  return FindReverse(XFStringView(string), start, XFStringView(needle));
}

std::uint32_t XFStringCountLines(const XFString* string) {
  return XFCount(std::ranges::count(XFStringView(string), '\n'));
}

std::uint32_t XFStringGetLineLength(const XFString* string, std::uint32_t line) {
  std::string_view rest = XFStringView(string);
  for (; line > 0; --line) {
    const std::size_t line_feed = rest.find('\n');
    if (line_feed == std::string_view::npos) return 0;
    rest.remove_prefix(line_feed + 1);
  }
  return XFCount(std::min(rest.find('\n'), rest.size()));
}

std::uint32_t XFStringGetMaxLineWidth(const XFString* string, std::uint32_t tab_width) {
  if (tab_width == 0) tab_width = kDefaultTabWidth;
  std::uint64_t widest = 0;
  std::uint64_t column = 0;
  for (const char byte : XFStringView(string)) {
    if (byte == '\n') {
      column = 0;
    } else {
      column += byte == '\t' ? tab_width - column % tab_width : 1;
      widest = std::max(widest, column);
    }
  }
  return XFCount(widest);
}

XFVector* XFStringVectorCreate() { return XFStringVectorCreateWithCapacity(kXFVectorDefaultCapacity); }

XFVector* XFStringVectorCreateWithCapacity(std::uint32_t capacity) {
  XFVector* vector = XFVectorCreateWithCapacity(sizeof(XFString), capacity);
  XFVectorSetCallbacks(vector, XFStringVectorCopyElement, XFStringVectorFreeElement);
  return vector;
}

XFVector* XFStringVectorCreateFromCStrings(const char* const* texts, std::uint32_t count) {
  Owned<XFVector> vector{XFStringVectorCreateWithCapacity(count)};
  if (!vector) return nullptr;
  for (const char* text : std::span(texts, texts ? count : 0)) {
    if (XFStringVectorAppendCString(vector.get(), text) != kXFOk) return nullptr;
  }
  return vector.release();
}

XFErrorCode XFStringVectorAppendCString(XFVector* vector, const char* text) {
  const XFString element = XFStringBorrow(XFTextView(text));
  return XFVectorAppend(vector, &element);
}

XFErrorCode XFStringVectorCopyElement(void* slot, const void* source, std::uint32_t) {
  if (!slot) return kXFOk;
  auto* element = static_cast<XFString*>(slot);
  const std::string_view text = XFStringView(static_cast<const XFString*>(source));
  if (const XFErrorCode error = XFStringInit(element, XFCount(text.size()))) return error;
  std::ranges::copy(text, element->chars);
  return XFStringSetLength(element, XFCount(text.size()));
}

XFErrorCode XFStringVectorFreeElement(void* slot) { return XFStringDestroy(static_cast<XFString*>(slot)); }
