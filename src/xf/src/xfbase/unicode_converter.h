// Converts between UTF-16 and a code set by its iconv name. Input that the code set does not accept, and a
// sequence that the end of the text cuts short, are dropped without an error. Results are appended to their
// destination, where they stay if a later part of the text fails.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/iconv.h"
#include "xfbase/error.h"
#include "xfbase/owned.h"
#include "xfbase/string.h"
#include "xfbase/unicode_string.h"

enum class XFConversionDirection { kFromUnicode, kToUnicode };

struct XFUnicodeConverter {
  XFString code_set;
  XFConversionDirection direction;
  platform::Iconv* descriptor;
  // Input that is not converted yet: bytes on the way to Unicode, units on the way from it.
  XFString pending_bytes;
  XFUnicodeString pending_units;
  std::uint32_t input_unit;  // How many bytes are skipped at a time.
  void* output;
  std::uint32_t output_size;
  bool at_end;  // No more input will follow what is pending.
};

// Converts from `from` to Unicode or, when that is null, from Unicode to `to`. Returns null, with
// kXFCannotCreateObject set, on failure; `failure` then receives the cause, such as kXFCannotOpenConverter.
XFUnicodeConverter* XFUnicodeConverterCreate(const char* from, const char* to,
                                             XFErrorCode* failure = nullptr);
XFUnicodeConverter* XFUnicodeConverterCreateToUnicode(const char* code_set);
XFUnicodeConverter* XFUnicodeConverterCreateFromUnicode(const char* code_set);
// After a failure the record owns nothing.
XFErrorCode XFUnicodeConverterInit(XFUnicodeConverter* converter, const char* from, const char* to);
XFErrorCode XFUnicodeConverterDestroy(XFUnicodeConverter* converter);
XFErrorCode XFUnicodeConverterDelete(XFUnicodeConverter* converter);
inline void XFDelete(XFUnicodeConverter* converter) { XFUnicodeConverterDelete(converter); }

// Takes converted bytes. An error code ends the conversion and becomes its result.
using XFUnicodeConverterSink = XFErrorCode (*)(void* data, const char* bytes, std::uint32_t count);

// Each converts a whole text and leaves the converter ready for the next; input that an error leaves over is
// dropped, with a warning on stderr. A null converter does nothing, and one of the other direction is the
// internal error kXFInvalidArgument.
XFErrorCode XFUnicodeConverterToUnicode(XFUnicodeConverter* converter, XFUnicodeString* destination,
                                        const XFString* source);
XFErrorCode XFUnicodeConverterToUnicodeFromChars(XFUnicodeConverter* converter, const char* bytes,
                                                 std::uint32_t count, XFUnicodeString* destination);
XFErrorCode XFUnicodeConverterFromUnicode(XFUnicodeConverter* converter, const XFUnicodeString* source,
                                          XFUnicodeConverterSink sink, void* sink_data);
XFErrorCode XFUnicodeConverterFromUnicodeToString(XFUnicodeConverter* converter,
                                                  const XFUnicodeString* source, XFString* destination);

// As above, but input that is left over stays pending.
XFErrorCode XFUnicodeConverterToUnicodePass(XFUnicodeConverter* converter, const XFString* source,
                                            XFUnicodeString* destination);
XFErrorCode XFUnicodeConverterFromUnicodePass(XFUnicodeConverter* converter, const XFUnicodeString* source,
                                              XFUnicodeConverterSink sink, void* sink_data);

// One call of iconv into the converter's output buffer, which moves the input on past what it has converted
// or skipped. All counts are in bytes. Fails, with kXFConversionFailed, only when iconv does for an unknown
// cause.
XFErrorCode XFUnicodeConverterStep(XFUnicodeConverter& converter, const char*& input, std::size_t& input_left,
                                   std::uint32_t& consumed, std::uint32_t& produced);

// A source appends the next chunk to the pending input, and sets `at_end` when nothing more will come. A
// string is one chunk; a file fills the pending input up to 1000 bytes.
XFErrorCode XFUnicodeConverterSourceString(const XFString* source, XFString& pending, bool& at_end);
XFErrorCode XFUnicodeConverterSourceUnicodeString(const XFUnicodeString* source, XFUnicodeString& pending,
                                                  bool& at_end);
XFErrorCode XFUnicodeConverterSourceFile(std::FILE* file, XFString& pending, bool& at_end);

// Sinks whose data is an XFString and a FILE, and their counterpart for units. Null data takes nothing.
XFErrorCode XFUnicodeConverterSinkString(void* string, const char* bytes, std::uint32_t count);
XFErrorCode XFUnicodeConverterSinkFile(void* file, const char* bytes, std::uint32_t count);
XFErrorCode XFUnicodeConverterSinkUnicodeString(void* string, const char16_t* units, std::uint32_t count);
