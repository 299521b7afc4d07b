// XFStrings to and from formats, files and numbers. A file's name is only used in messages.

#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "xfbase/string.h"

// These return what the edits of a string return. A formatted text is cut to 1023 characters, after the
// internal error kXFBufferTooSmall; a null format gives an empty one. The string may be among the arguments.
[[gnu::format(printf, 2, 3)]] XFString* XFStringPrintf(XFString* string, const char* format, ...);
[[gnu::format(printf, 2, 3)]] XFString* XFStringAppendPrintf(XFString* string, const char* format, ...);
XFString* XFStringVPrintf(XFString* string, const char* format, std::va_list arguments);
XFString* XFStringAppendVPrintf(XFString* string, const char* format, std::va_list arguments);

// Appends the next line without its line feed; a carriage return stays. Returns false at the end of the file.
// When memory runs out the whole line is still read, but each piece of 999 bytes that finds no room is left
// out, and `failure` receives the error.
bool XFStringReadLine(XFString* string, std::FILE* file, XFErrorCode* failure = nullptr);
// Replaces the text by as many of `count` bytes as the capacity holds, and returns their number.
std::uint32_t XFStringReadBytes(XFString* string, std::uint32_t count, std::FILE* file);
// Replaces the text by that of a file that stands at its start, and returns the length. Returns 0 when memory
// runs out, or empties the string and reports kXFCannotReadFile when the file yields less than its size. A
// null file, or one without a size (kXFNoFileInformation), leaves the string and returns the length it has.
std::uint32_t XFStringReadFile(std::FILE* file, XFString* string, const char* file_name);

// A short write is kXFCannotOpenForWriting. A null file gives kXFInvalidArgument without a report, and so
// does a null string in the first of the two.
XFErrorCode XFStringWriteBytes(const XFString* string, std::FILE* file, std::uint32_t count,
                               const char* file_name);
XFErrorCode XFStringWriteFile(const XFString* string, std::FILE* file, const char* file_name);

// As strtol and strtoul. When there is a place for it, an unparsed rest is stored there and reported as
// kXFInvalidInteger.
long XFStringToLong(const XFString* string, int base, const char** rest);
unsigned long XFStringToULong(const XFString* string, int base, const char** rest);
