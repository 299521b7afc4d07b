// A growable string of UTF-16 units, which is what its lengths and positions count. Unless it says otherwise,
// an operation accepts a null string; as a source it is empty. One that runs out of memory returns null or
// kXFOutOfMemory and leaves the text as it was.

#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/encoding.h"
#include "xfbase/error.h"
#include "xfbase/owned.h"
#include "xfbase/position.h"
#include "xfbase/string.h"
#include "xfbase/vector.h"

struct XFUnicodeConverter;

struct XFUnicodeString {
  char16_t* units;         // Followed by a 0 unit; null before the first allocation.
  std::uint32_t capacity;  // Counts the 0 unit. When it is too small, it becomes 50 more than the new length.
  std::uint32_t length;
};

inline constexpr std::uint32_t kXFUnicodeStringDefaultCapacity = 50;

XFUnicodeString* XFUnicodeStringCreate(std::uint32_t capacity);
XFUnicodeString* XFUnicodeStringCreateEmpty();
// These three give null for null.
XFUnicodeString* XFUnicodeStringCreateCopy(const XFUnicodeString* string);
XFUnicodeString* XFUnicodeStringCreatePrefix(const XFUnicodeString* string, std::uint32_t count);
XFUnicodeString* XFUnicodeStringCreateReplacingUnit(const XFUnicodeString* string, char16_t old_unit,
                                                    char16_t new_unit);
// Each byte becomes the low half of a unit. With kXFAll the bytes end at a NUL.
XFUnicodeString* XFUnicodeStringCreateWidened(const char* bytes, std::uint32_t count, std::uint8_t high_byte);
XFErrorCode XFUnicodeStringInit(XFUnicodeString* string, std::uint32_t capacity);
XFErrorCode XFUnicodeStringInitFromUnits(XFUnicodeString* string, const char16_t* units, std::uint32_t count);
XFErrorCode XFUnicodeStringDestroy(XFUnicodeString* string);
XFErrorCode XFUnicodeStringDelete(XFUnicodeString* string);
inline void XFDelete(XFUnicodeString* string) { XFUnicodeStringDelete(string); }

const char16_t* XFUnicodeStringGetUnits(const XFUnicodeString* string);
std::uint32_t XFUnicodeStringGetLength(const XFUnicodeString* string);

inline std::u16string_view XFUnicodeStringView(const XFUnicodeString* string) {
  return string ? std::u16string_view(string->units, string->length) : std::u16string_view();
}

XFErrorCode XFUnicodeStringClear(XFUnicodeString* string);
XFErrorCode XFUnicodeStringTruncate(XFUnicodeString* string, std::uint32_t length);
// Makes room for a text of that length. A null string is the internal error kXFInvalidArgument.
XFErrorCode XFUnicodeStringEnsure(XFUnicodeString* string, std::uint32_t length);

// In all edits the source may be a part of the string itself.

// Appends up to the source's first 0 unit. Returns the string, also when memory runs out, which leaves it as
// it was; for a null one it returns a new copy of the source.
XFUnicodeString* XFUnicodeStringAppend(XFUnicodeString* string, const XFUnicodeString* source);
XFErrorCode XFUnicodeStringAppendN(XFUnicodeString* string, const XFUnicodeString* source,
                                   std::uint32_t count);
XFErrorCode XFUnicodeStringAppendUnits(XFUnicodeString* string, const char16_t* units, std::uint32_t count);
// A value above U+10FFFF is the internal error kXFInvalidArgument.
XFErrorCode XFUnicodeStringAppendCodePoint(XFUnicodeString* string, char32_t code_point);
// A null format stands for "%f". A null string is the internal error kXFInvalidArgument.
XFErrorCode XFUnicodeStringAppendFloat(XFUnicodeString* string, const char* format, float value);
// Cuts the string and appends. A position beyond the length is the internal error kXFIndexOutOfBounds.
XFErrorCode XFUnicodeStringReplaceTail(XFUnicodeString* string, std::uint32_t position,
                                       const XFUnicodeString* source);
XFErrorCode XFUnicodeStringRemovePrefix(XFUnicodeString* string, std::uint32_t count);

constexpr bool XFUnicodeIsSurrogatePair(char16_t first, char16_t second) {
  return platform::is_high_surrogate(first) && platform::is_low_surrogate(second);
}
constexpr char32_t XFUnicodeDecodeSurrogates(char16_t high, char16_t low) {
  return platform::join_surrogates(high, low);
}
// Writes two units.
void XFUnicodeEncodeSurrogates(char32_t code_point, char16_t* units);
// Reads from terminated units, taking a lone surrogate as it is. A pair adds 1 to the counter, if there is
// one.
char32_t XFUnicodeDecodeAt(const char16_t* units, std::uint32_t* counter);

// Both give 0 at the end. The position moves past what is read.
char32_t XFUnicodeStringGetFirstCodePoint(const XFUnicodeString* string);
char32_t XFUnicodeStringNextCodePoint(const XFUnicodeString* string, std::uint32_t* position);

// The nearest match from `start` on, or kXFNotFound. An empty needle matches anywhere before the end.
std::uint32_t XFUnicodeStringFindUnit(const XFUnicodeString* string, std::uint32_t start, char16_t unit);
std::uint32_t XFUnicodeStringFindUnitReverse(const XFUnicodeString* string, std::uint32_t start,
                                             char16_t unit);
std::uint32_t XFUnicodeStringFind(const XFUnicodeString* string, std::uint32_t start,
                                  const XFUnicodeString* needle);
// Gives -1, 0 or 1 by units, and 0 when either string is null.
int XFUnicodeStringCompare(const XFUnicodeString* a, const XFUnicodeString* b);

// Conversions from and to a code set by its iconv name; null names the default converter of that direction,
// and is an error while there is none. What cannot be converted is left out.

// Returns null only when there is no memory for the string itself. After any later failure it holds what was
// converted before; when memory ran out, that is nothing.
XFUnicodeString* XFUnicodeStringCreateFromBytes(const char* text, const char* code_set);
// Returns kXFOk in every case: the layer's error code tells of a failure. When memory runs out the string is
// left as it was.
XFErrorCode XFUnicodeStringAppendBytes(XFUnicodeString* string, const char* text, const char* code_set);
// Returns a new string, or null when there is no converter or no memory for the string itself. After a later
// failure it holds the bytes converted before.
XFString* XFUnicodeStringToXFString(const XFUnicodeString* string, const char* code_set);
XFErrorCode XFUnicodeStringWriteToFile(const XFUnicodeString* string, const char* code_set, std::FILE* file);

// A converter that was got is released, not deleted, since it may be a default one. Null when there is none.
XFUnicodeConverter* XFUnicodeStringGetToUnicodeConverter(const char* code_set);
XFUnicodeConverter* XFUnicodeStringGetFromUnicodeConverter(const char* code_set);
XFErrorCode XFUnicodeStringReleaseToUnicodeConverter(XFUnicodeConverter* converter);
XFErrorCode XFUnicodeStringReleaseFromUnicodeConverter(XFUnicodeConverter* converter);
// Null only deletes the old default. Both return the current error code, which may be an earlier call's.
XFErrorCode XFUnicodeStringSetDefaultToUnicodeConverter(const char* code_set);
XFErrorCode XFUnicodeStringSetDefaultFromUnicodeConverter(const char* code_set);

// Vectors whose elements are XFUnicodeString records, each with its own copy of the units.
XFVector* XFUnicodeStringVectorCreate();
XFVector* XFUnicodeStringVectorCreateWithCapacity(std::uint32_t capacity);
// Null units give an empty element.
XFErrorCode XFUnicodeStringVectorAppendUnits(XFVector* vector, const char16_t* units, std::uint32_t count);
XFErrorCode XFUnicodeStringVectorCopyElement(void* slot, const void* source, std::uint32_t element_size);
XFErrorCode XFUnicodeStringVectorFreeElement(void* slot);
