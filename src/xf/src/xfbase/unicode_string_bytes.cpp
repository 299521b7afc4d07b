// XFUnicodeStrings to and from bytes in a named code set.

#include "platform/scope_exit.h"
#include "xfbase/unicode_converter.h"
#include "xfbase/unicode_string.h"

namespace {

using enum XFConversionDirection;

// Shared by the whole process and null at the start, so a call with a null code set finds no
// converter until a default has been set for that direction.
constinit struct {
  XFUnicodeConverter* to_unicode = nullptr;
  XFUnicodeConverter* from_unicode = nullptr;
} defaults;

// Returns the field by reference, so that SetDefault can assign through it.
XFUnicodeConverter*& DefaultOf(XFConversionDirection direction) {
  return direction == kToUnicode ? defaults.to_unicode : defaults.from_unicode;
}

// A named code set yields a new converter that the caller must give back; a null one yields the
// shared default, which stays owned here. Release takes either kind, since it tells them apart by
// address.
XFUnicodeConverter* Get(XFConversionDirection direction, const char* code_set,
                        XFErrorCode* failure = nullptr) {
  const bool to_unicode = direction == kToUnicode;
  if (code_set) return XFUnicodeConverterCreate(to_unicode ? code_set : nullptr, code_set, failure);
  if (!DefaultOf(direction)) {
    const XFErrorCode error = to_unicode ? kXFNoToUnicodeConverter : kXFNoFromUnicodeConverter;
    XFErrorReport(XFLogLevel::kError, error);
    if (failure) *failure = error;
  }
  return DefaultOf(direction);
}

// Compares with both defaults, as the direction is not passed in. A default is left alive for the
// next caller.
XFErrorCode Release(XFUnicodeConverter* converter) {
  const bool is_default = converter == defaults.to_unicode || converter == defaults.from_unicode;
  return is_default ? kXFOk : XFUnicodeConverterDelete(converter);
}

XFErrorCode SetDefault(XFConversionDirection direction, const char* code_set) {
  // Holds the old default until the function returns, so it is deleted after the error code has
  // been read. Pointers to it that were handed out earlier end with it.
  const Owned<XFUnicodeConverter> old{DefaultOf(direction)};
  // A null code set clears the default, and so does a creation that yields null.
  DefaultOf(direction) = code_set ? Get(direction, code_set) : nullptr;
  return XFErrorGetCode();
}

// Returns the result of `convert`, or the reason why there is no converter.
template <class Convert>
XFErrorCode WithConverter(XFConversionDirection direction, const char* code_set, Convert convert) {
  XFErrorCode failure = kXFOk;
  XFUnicodeConverter* converter = Get(direction, code_set, &failure);
  // Runs once the result of `convert` has been computed. What Release returns is dropped, so it
  // cannot replace that result.
  const platform::ScopeExit release([&] { Release(converter); });
  return converter ? convert(converter) : failure;
}

}  // namespace

XFUnicodeString* XFUnicodeStringCreateFromBytes(const char* text, const char* code_set) {
  if (!text) return XFUnicodeStringCreateEmpty();
  XFUnicodeString* string = XFUnicodeStringCreate(XFCount(XFTextView(text).size()) + 1);
  // If the creation above gave null, this call does nothing and null is returned.
  XFUnicodeStringAppendBytes(string, text, code_set);
  return string;
}

XFErrorCode XFUnicodeStringAppendBytes(XFUnicodeString* string, const char* text, const char* code_set) {
  if (!string || !text) return kXFOk;
  const std::uint32_t old_length = string->length;
  const XFErrorCode result = WithConverter(kToUnicode, code_set, [&](XFUnicodeConverter* converter) {
    return XFUnicodeConverterToUnicodeFromChars(converter, text, kXFAll, string);
  });
  // The converter appends straight to the string, so a conversion that ran out of memory may have
  // left a part behind. Cutting back to the length noted beforehand removes it. After other
  // failures, what was converted stays.
  if (result == kXFOutOfMemory) XFUnicodeStringTruncate(string, old_length);
  return kXFOk;
}

XFString* XFUnicodeStringToXFString(const XFUnicodeString* string, const char* code_set) {
  XFString* bytes = nullptr;
  WithConverter(kFromUnicode, code_set, [&](XFUnicodeConverter* converter) {
    // Created in the callback, so that without a converter there is nothing to free and the caller
    // gets null.
    bytes = XFStringCreateEmpty();
    return bytes ? XFUnicodeConverterFromUnicodeToString(converter, string, bytes) : kXFOutOfMemory;
  });
  return bytes;
}

XFErrorCode XFUnicodeStringWriteToFile(const XFUnicodeString* string, const char* code_set, std::FILE* file) {
  return WithConverter(kFromUnicode, code_set, [&](XFUnicodeConverter* converter) {
    return XFUnicodeConverterFromUnicode(converter, string, XFUnicodeConverterSinkFile, file);
  });
}

XFUnicodeConverter* XFUnicodeStringGetToUnicodeConverter(const char* code_set) {
  return Get(kToUnicode, code_set);
}

XFUnicodeConverter* XFUnicodeStringGetFromUnicodeConverter(const char* code_set) {
  return Get(kFromUnicode, code_set);
}

XFErrorCode XFUnicodeStringReleaseToUnicodeConverter(XFUnicodeConverter* converter) {
  return Release(converter);
}

XFErrorCode XFUnicodeStringReleaseFromUnicodeConverter(XFUnicodeConverter* converter) {
  return Release(converter);
}

XFErrorCode XFUnicodeStringSetDefaultToUnicodeConverter(const char* code_set) {
  return SetDefault(kToUnicode, code_set);
}

XFErrorCode XFUnicodeStringSetDefaultFromUnicodeConverter(const char* code_set) {
  return SetDefault(kFromUnicode, code_set);
}
