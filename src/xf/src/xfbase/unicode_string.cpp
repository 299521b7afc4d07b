#include "xfbase/unicode_string.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "xfbase/memory.h"

namespace {

constexpr char kTypeName[] = "XFUnicodeString";
constexpr std::uint64_t kGrowth = 50;

std::u16string_view ViewOf(const char16_t* units, std::uint32_t count) { return {units, units ? count : 0}; }

std::u16string_view UpToZeroUnit(const XFUnicodeString* string) {
  const std::u16string_view units = XFUnicodeStringView(string);
  return units.substr(0, units.find(u'\0'));
}

void SetLength(XFUnicodeString& string, std::size_t length) {
  string.length = XFCount(length);
  string.units[length] = u'\0';
}

XFErrorCode SetCapacity(XFUnicodeString& string, std::uint64_t capacity) {
  void* block = XFReallocArray(string.units, capacity, sizeof(char16_t));
  if (!block) return kXFOutOfMemory;
  string.units = static_cast<char16_t*>(block);
  string.capacity = XFCount(capacity);
  SetLength(string, string.length);
  return kXFOk;
}

// Replaces everything from `position`, which is at most the length, to the end.
XFErrorCode WriteAt(XFUnicodeString& string, std::uint32_t position, std::u16string_view text) {
  const char16_t* source = text.data();
  const std::uint64_t length = std::uint64_t{position} + text.size();
  if (length >= string.capacity) {
    const std::optional own_index = XFIndexWithin(source, string.units, string.capacity);
    if (const XFErrorCode error = SetCapacity(string, length + kGrowth)) return error;
    if (own_index) source = string.units + *own_index;
  }
  std::char_traits<char16_t>::move(string.units + position, source, text.size());
  SetLength(string, position + text.size());
  return kXFOk;
}

XFErrorCode Append(XFUnicodeString* string, std::u16string_view text) {
  return string && !text.empty() ? WriteAt(*string, string->length, text) : kXFOk;
}

// Leaves no capacity to spare.
XFErrorCode InitFrom(XFUnicodeString* string, std::u16string_view text) {
  if (const XFErrorCode error = XFUnicodeStringInit(string, XFCount(std::uint64_t{text.size()} + 1)))
    return error;
  return Append(string, text);
}

}  // namespace

XFUnicodeString* XFUnicodeStringCreate(std::uint32_t capacity) {
  return XFCreateRecord<XFUnicodeString>(
      kTypeName, [&](XFUnicodeString* string) { return XFUnicodeStringInit(string, capacity); });
}

XFUnicodeString* XFUnicodeStringCreateEmpty() {
  return XFUnicodeStringCreate(kXFUnicodeStringDefaultCapacity);
}

XFUnicodeString* XFUnicodeStringCreateCopy(const XFUnicodeString* string) {
  return XFUnicodeStringCreatePrefix(string, kXFAll);
}

XFUnicodeString* XFUnicodeStringCreatePrefix(const XFUnicodeString* string, std::uint32_t count) {
  if (!string) return nullptr;
  return XFCreateRecord<XFUnicodeString>(kTypeName, [&](XFUnicodeString* prefix) {
    return InitFrom(prefix, XFUnicodeStringView(string).substr(0, count));
  });
}

XFUnicodeString* XFUnicodeStringCreateReplacingUnit(const XFUnicodeString* string, char16_t old_unit,
                                                    char16_t new_unit) {
  XFUnicodeString* copy = XFUnicodeStringCreateCopy(string);
  if (copy) std::replace(copy->units, copy->units + copy->length, old_unit, new_unit);
  return copy;
}

XFUnicodeString* XFUnicodeStringCreateWidened(const char* bytes, std::uint32_t count,
                                              std::uint8_t high_byte) {
  const std::string_view text = XFTextView(bytes, count);
  XFUnicodeString* string = XFUnicodeStringCreate(XFCount(text.size()) + 1);
  if (!string) return nullptr;
  std::ranges::transform(text, string->units, [&](unsigned char byte) {
    return static_cast<char16_t>(high_byte << CHAR_BIT | byte);
  });
  SetLength(*string, text.size());
  return string;
}

XFErrorCode XFUnicodeStringInit(XFUnicodeString* string, std::uint32_t capacity) {
  if (!string) return kXFOk;
  *string = {};
  return SetCapacity(*string, std::max<std::uint32_t>(capacity, 1));
}

XFErrorCode XFUnicodeStringInitFromUnits(XFUnicodeString* string, const char16_t* units,
                                         std::uint32_t count) {
  return InitFrom(string, ViewOf(units, count));
}

XFErrorCode XFUnicodeStringDestroy(XFUnicodeString* string) {
  if (!string) return kXFOk;
  XFFree(string->units);
  *string = {};
  return kXFOk;
}

XFErrorCode XFUnicodeStringDelete(XFUnicodeString* string) {
  XFUnicodeStringDestroy(string);
  XFFree(string);
  return kXFOk;
}

const char16_t* XFUnicodeStringGetUnits(const XFUnicodeString* string) {
  return string ? string->units : nullptr;
}

std::uint32_t XFUnicodeStringGetLength(const XFUnicodeString* string) { return string ? string->length : 0; }

XFErrorCode XFUnicodeStringClear(XFUnicodeString* string) { return XFUnicodeStringTruncate(string, 0); }

XFErrorCode XFUnicodeStringTruncate(XFUnicodeString* string, std::uint32_t length) {
  if (string && length < string->length) SetLength(*string, length);
  return kXFOk;
}

XFErrorCode XFUnicodeStringEnsure(XFUnicodeString* string, std::uint32_t length) {
  if (!string) return XFErrorReport(XFLogLevel::kInternalError, kXFInvalidArgument);
  return length < string->capacity ? kXFOk : SetCapacity(*string, length + kGrowth);
}

XFUnicodeString* XFUnicodeStringAppend(XFUnicodeString* string, const XFUnicodeString* source) {
  if (!string) return XFUnicodeStringCreateCopy(source);
  Append(string, UpToZeroUnit(source));
  return string;
}

XFErrorCode XFUnicodeStringAppendN(XFUnicodeString* string, const XFUnicodeString* source,
                                   std::uint32_t count) {
  return Append(string, XFUnicodeStringView(source).substr(0, count));
}

XFErrorCode XFUnicodeStringAppendUnits(XFUnicodeString* string, const char16_t* units, std::uint32_t count) {
  return Append(string, ViewOf(units, count));
}

XFErrorCode XFUnicodeStringAppendCodePoint(XFUnicodeString* string, char32_t code_point) {
  if (code_point > platform::kLastCodePoint)
    return XFErrorReport(XFLogLevel::kInternalError, kXFInvalidArgument);
  char16_t units[2] = {static_cast<char16_t>(code_point)};
  if (code_point < platform::kFirstSupplementary) return Append(string, {units, 1});
  XFUnicodeEncodeSurrogates(code_point, units);
  return Append(string, {units, std::size(units)});
}

XFErrorCode XFUnicodeStringAppendFloat(XFUnicodeString* string, const char* format, float value) {
  if (!format) format = "%f";
  const int length = std::snprintf(nullptr, 0, format, value);
  if (!string || length < 0) return XFErrorReport(XFLogLevel::kInternalError, kXFInvalidArgument);

  const Owned<XFString> text{XFStringCreate(length)};
  if (!text) return kXFOutOfMemory;
  std::snprintf(text->chars, text->capacity, format, value);
  if (const XFErrorCode error = XFUnicodeStringEnsure(string, string->length + length)) return error;
  std::transform(text->chars, text->chars + length, string->units + string->length,
                 [](signed char byte) { return static_cast<char16_t>(byte); });
  SetLength(*string, string->length + length);
  return kXFOk;
}

XFErrorCode XFUnicodeStringReplaceTail(XFUnicodeString* string, std::uint32_t position,
                                       const XFUnicodeString* source) {
  if (!string) return kXFOk;
  if (position > string->length) {
    return XFErrorReport(XFLogLevel::kInternalError, kXFIndexOutOfBounds, static_cast<int>(position), 0,
                         static_cast<int>(string->length));
  }
  return WriteAt(*string, position, UpToZeroUnit(source));
}

XFErrorCode XFUnicodeStringRemovePrefix(XFUnicodeString* string, std::uint32_t count) {
  if (!string || count == 0) return kXFOk;
  if (count >= string->length) return XFUnicodeStringClear(string);
  XFUnicodeString rest;
  if (const XFErrorCode error = InitFrom(&rest, XFUnicodeStringView(string).substr(count))) return error;
  XFUnicodeStringDestroy(string);
  *string = rest;
  return kXFOk;
}

void XFUnicodeEncodeSurrogates(char32_t code_point, char16_t* units) {
  code_point -= platform::kFirstSupplementary;
  units[0] = static_cast<char16_t>(platform::kFirstHighSurrogate + (code_point >> platform::kSurrogateBits));
  units[1] = static_cast<char16_t>(platform::kFirstLowSurrogate + (code_point & platform::kSurrogateMask));
}

char32_t XFUnicodeDecodeAt(const char16_t* units, std::uint32_t* counter) {
  if (!units) return 0;
  // The second unit is read only after a high surrogate, since the first may be the terminator.
  if (!platform::is_high_surrogate(units[0]) || !platform::is_low_surrogate(units[1])) return units[0];
  if (counter) ++*counter;
  return XFUnicodeDecodeSurrogates(units[0], units[1]);
}

char32_t XFUnicodeStringGetFirstCodePoint(const XFUnicodeString* string) {
  std::uint32_t position = 0;
  return XFUnicodeStringNextCodePoint(string, &position);
}

char32_t XFUnicodeStringNextCodePoint(const XFUnicodeString* string, std::uint32_t* position) {
  if (!string || !position || *position >= string->length) return 0;
  const char32_t code_point = XFUnicodeDecodeAt(string->units + *position, position);
  ++*position;
  return code_point;
}

std::uint32_t XFUnicodeStringFindUnit(const XFUnicodeString* string, std::uint32_t start, char16_t unit) {
  return XFPosition(XFUnicodeStringView(string).find(unit, start));
}

std::uint32_t XFUnicodeStringFindUnitReverse(const XFUnicodeString* string, std::uint32_t start,
                                             char16_t unit) {
  return XFPosition(XFUnicodeStringView(string).rfind(unit, start));
}

std::uint32_t XFUnicodeStringFind(const XFUnicodeString* string, std::uint32_t start,
                                  const XFUnicodeString* needle) {
  if (!needle || start >= XFUnicodeStringGetLength(string)) return kXFNotFound;
  return XFPosition(XFUnicodeStringView(string).find(XFUnicodeStringView(needle), start));
}

int XFUnicodeStringCompare(const XFUnicodeString* a, const XFUnicodeString* b) {
  return a && b ? std::clamp(XFUnicodeStringView(a).compare(XFUnicodeStringView(b)), -1, 1) : 0;
}

XFVector* XFUnicodeStringVectorCreate() {
  return XFUnicodeStringVectorCreateWithCapacity(kXFVectorDefaultCapacity);
}

XFVector* XFUnicodeStringVectorCreateWithCapacity(std::uint32_t capacity) {
  XFVector* vector = XFVectorCreateWithCapacity(sizeof(XFUnicodeString), capacity);
  XFVectorSetCallbacks(vector, XFUnicodeStringVectorCopyElement, XFUnicodeStringVectorFreeElement);
  return vector;
}

XFErrorCode XFUnicodeStringVectorAppendUnits(XFVector* vector, const char16_t* units, std::uint32_t count) {
  const XFUnicodeString borrowed{const_cast<char16_t*>(units), 0, units ? count : 0};
  return XFVectorAppend(vector, &borrowed);
}

XFErrorCode XFUnicodeStringVectorCopyElement(void* slot, const void* source, std::uint32_t) {
  auto* element = static_cast<XFUnicodeString*>(slot);
  const std::u16string_view text = XFUnicodeStringView(static_cast<const XFUnicodeString*>(source));
  // The capacity of a string that has grown to hold the text, in one allocation.
  const std::uint32_t capacity = text.empty() ? 1 : XFCount(text.size() + kGrowth);
  if (const XFErrorCode error = XFUnicodeStringInit(element, capacity)) return error;
  return Append(element, text);
}

XFErrorCode XFUnicodeStringVectorFreeElement(void* slot) {
  return XFUnicodeStringDestroy(static_cast<XFUnicodeString*>(slot));
}
