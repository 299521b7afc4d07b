// A growable string of bytes in no particular character set. Every operation accepts a null string or text;
// as a source it is empty. Creation returns null, with kXFCannotCreateObject set, when memory runs out.

#pragma once

#include <cstdint>
#include <string_view>

#include "xfbase/error.h"
#include "xfbase/owned.h"
#include "xfbase/position.h"
#include "xfbase/vector.h"

struct XFString {
  char* chars;             // Followed by a NUL; null before the first allocation.
  std::uint32_t capacity;  // Counts the NUL. It grows in steps of 50, but an edit leaves nothing to spare.
  std::uint32_t length;
};

XFString* XFStringCreate(std::uint32_t size_hint);
XFString* XFStringCreateEmpty();
XFString* XFStringCreateFromCString(const char* text);
XFString* XFStringCreateFromChars(const char* chars, std::uint32_t count);
// Both give null for null. A range is cut to the string.
XFString* XFStringCreateCopy(const XFString* string);
XFString* XFStringSubstring(const XFString* string, std::uint32_t start, std::uint32_t count);
XFErrorCode XFStringInit(XFString* string, std::uint32_t size_hint);
XFErrorCode XFStringDestroy(XFString* string);
XFErrorCode XFStringDelete(XFString* string);
inline void XFDelete(XFString* string) { XFStringDelete(string); }

// Both make a string of the caller's characters without copying them. It has capacity 0 and can be read, but
// must not be edited or destroyed.
XFErrorCode XFStringInitWithBuffer(XFString* string, const char* chars, std::uint32_t length);
XFString XFStringBorrow(std::string_view text);

const char* XFStringGetCString(const XFString* string);
std::uint32_t XFStringGetLength(const XFString* string);

inline std::string_view XFStringView(const XFString* string) {
  return string ? std::string_view(string->chars, string->length) : std::string_view();
}

// `count` bytes of a text, or with kXFAll those up to its NUL.
inline std::string_view XFTextView(const char* text, std::uint32_t count = kXFAll) {
  if (!text) return {};
  return count == kXFAll ? std::string_view(text) : std::string_view(text, count);
}

XFErrorCode XFStringClear(XFString* string);
XFErrorCode XFStringTruncate(XFString* string, std::uint32_t length);
// For a caller that has written into `chars`. The length is cut to what the capacity allows.
XFErrorCode XFStringSetLength(XFString* string, std::uint32_t length);
// Both make room for a text of that length; the first also gives up room that is not needed.
XFErrorCode XFStringReserve(XFString* string, std::uint32_t length);
XFErrorCode XFStringEnsure(XFString* string, std::uint32_t length);
// The first step of capacity above that size.
std::uint64_t XFStringCapacityFor(std::uint64_t size);

// Puts the replacement in place of `count` bytes from `position`; a range is cut to the string. Returns
// kXFOutOfMemory, with the string as it was, when memory runs out.
XFErrorCode XFStringSplice(XFString* string, std::uint32_t position, std::uint32_t count,
                           std::string_view replacement);

// The edits return the string they were given, also when memory runs out, which leaves it as it was and sets
// kXFOutOfMemory. A range is cut to the XFString that it lies in, any count may be kXFAll, and the source may
// be a part of the string itself.
XFString* XFStringReplace(XFString* string, std::uint32_t position, std::uint32_t count, const char* source,
                          std::uint32_t source_offset, std::uint32_t source_count);
XFString* XFStringReplaceXFString(XFString* string, std::uint32_t position, std::uint32_t count,
                                  const XFString* source, std::uint32_t source_offset,
                                  std::uint32_t source_count);
XFString* XFStringAssignCString(XFString* string, const char* text, std::uint32_t count);
XFString* XFStringAssign(XFString* string, const XFString* source, std::uint32_t offset, std::uint32_t count);
XFString* XFStringAppendCString(XFString* string, const char* text, std::uint32_t count);
XFString* XFStringAppend(XFString* string, const XFString* source, std::uint32_t count);
XFString* XFStringAppendChar(XFString* string, char byte);

// The comparisons give -1, 0 or 1 by unsigned bytes; null, or a string without characters, comes before all
// else. Those with a count look at that many bytes, and with kXFAll at as many as the second operand has.
int XFStringCompare(const XFString* a, const XFString* b);
int XFStringCompareN(const XFString* a, const XFString* b, std::uint32_t count);
int XFStringCompareCString(const XFString* string, const char* text);
int XFStringCompareCStringN(const XFString* string, const char* text, std::uint32_t count);
// The order of two pointers of which at least one is null, or else kXFBothPresent.
inline constexpr int kXFBothPresent = 2;
int XFStringCompareAbsence(const void* a, const void* b);

std::uint32_t XFStringHash(const XFString* string);

// The first match that begins at or after `start`, or kXFNotFound. The final NUL can be found as a byte, and
// an empty text cannot be found.
std::uint32_t XFStringFindChar(const XFString* string, std::uint32_t start, char byte);
std::uint32_t XFStringFindCString(const XFString* string, std::uint32_t start, const char* text,
                                  std::uint32_t length);
std::uint32_t XFStringFind(const XFString* string, const XFString* needle, std::uint32_t start);
// The last match whose last byte is at or before `start`, or kXFNotFound.
std::uint32_t XFStringFindCharReverse(const XFString* string, std::uint32_t start, char byte);
std::uint32_t XFStringFindCStringReverse(const XFString* string, std::uint32_t start, const char* text,
                                         std::uint32_t length);
std::uint32_t XFStringFindReverse(const XFString* string, std::uint32_t start, const XFString* needle);

// The number of line feeds.
std::uint32_t XFStringCountLines(const XFString* string);
// Lines count from 0, and one that is not there has length 0.
std::uint32_t XFStringGetLineLength(const XFString* string, std::uint32_t line);
// In columns. A tab width of 0 stands for 8.
std::uint32_t XFStringGetMaxLineWidth(const XFString* string, std::uint32_t tab_width);

// Vectors whose elements are XFString records, each with its own copy of the characters.
XFVector* XFStringVectorCreate();
XFVector* XFStringVectorCreateWithCapacity(std::uint32_t capacity);
XFVector* XFStringVectorCreateFromCStrings(const char* const* texts, std::uint32_t count);
XFErrorCode XFStringVectorAppendCString(XFVector* vector, const char* text);
XFErrorCode XFStringVectorCopyElement(void* slot, const void* source, std::uint32_t element_size);
XFErrorCode XFStringVectorFreeElement(void* slot);
