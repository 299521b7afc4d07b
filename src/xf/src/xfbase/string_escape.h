// Backslash escapes. Escaping writes \n, \r, \t and \\, and \xHH for the other bytes below 0x20 and for those
// from 0x80 to 0x9F. Unescaping also reads \OOO and \uHHHH, of which it keeps the low eight bits; any other
// escape loses only its backslash. New strings are null for null and when memory runs out.

#pragma once

#include <cstdint>

#include "xfbase/string.h"

XFString* XFStringEscape(const XFString* string);
XFString* XFStringUnescape(const XFString* string);
XFString* XFStringUnescapeChars(const char* chars, std::uint32_t count);

// Both return the length of what they write, and with a null buffer only measure. The first ends it with a
// NUL.
std::uint32_t XFStringEscapeChars(const char* text, char* buffer);
std::uint32_t XFStringCopyText(const char* text, char* buffer);

// `texts` holds `*count` texts, names and values in turn. Removes the first pair of that name and returns its
// value, unescaped, as a new string. When it returns null the array is as it was.
XFString* XFStringTakeNamedValue(int* count, const char** texts, const char* name);
