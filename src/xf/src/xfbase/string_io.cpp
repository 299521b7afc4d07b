/*
 * Fills strings from printf formats and files, writes them out, and reads numbers from them. The
 * four print functions all end in one helper that formats into a local buffer and then replaces
 * the tail of the string. Reading a whole file goes through the function that reads bytes, after
 * making room for them, as that one never enlarges the string.
 */
#include "xfbase/string_io.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/file.h"

namespace {

constexpr int kLongestFormattedText = 1023;
// A line is read in pieces of this many bytes, and one that finds no room is left out.
constexpr std::size_t kLinePiece = 999;

// Replaces everything from `position` on.
XFString* PrintAt(XFString* string, std::uint32_t position, const char* format, std::va_list arguments) {
  if (!string) return nullptr;
  char text[kLongestFormattedText + 1];
  const int length = format ? std::vsnprintf(text, sizeof text, format, arguments) : 0;
  // The length is what the full text would have needed, so it shows that the text was cut. The
  // clamp below also turns the negative result of a failed format into an empty text.
  if (length > kLongestFormattedText) XFErrorReport(XFLogLevel::kInternalError, kXFBufferTooSmall, length);
  return XFStringReplace(string, position, kXFAll, text, 0, std::clamp(length, 0, kLongestFormattedText));
}

XFErrorCode ReportFileError(XFErrorCode code, const char* file_name) {
  return XFErrorReport(XFLogLevel::kError, code, file_name ? file_name : "");
}

template <class Convert>
auto ToNumber(const XFString* string, const char** rest, Convert convert) {
  const char* text = string && string->chars ? string->chars : "";
  // An invalid base leaves the end unset.
  char* end = const_cast<char*>(text);
  const auto number = convert(text, &end);
  // The place for the rest is written only when something is left, so a caller must set it
  // beforehand. For "12ab" in base 10 the number is 12 and the rest is "ab", which points into the
  // string's own characters and lasts no longer than they do.
  if (rest && *end != '\0') {
    XFErrorReport(XFLogLevel::kError, kXFInvalidInteger, text, end);
    *rest = end;
  }
  return number;
}

}  // namespace

XFString* XFStringPrintf(XFString* string, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  XFString* result = XFStringVPrintf(string, format, arguments);
  va_end(arguments);
  return result;
}

XFString* XFStringAppendPrintf(XFString* string, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  XFString* result = XFStringAppendVPrintf(string, format, arguments);
  va_end(arguments);
  return result;
}

XFString* XFStringVPrintf(XFString* string, const char* format, std::va_list arguments) {
  return PrintAt(string, 0, format, arguments);
}

XFString* XFStringAppendVPrintf(XFString* string, const char* format, std::va_list arguments) {
  return format ? PrintAt(string, XFStringGetLength(string), format, arguments) : string;
}

bool XFStringReadLine(XFString* string, std::FILE* file, XFErrorCode* failure) {
  if (!string || !file) return false;
  int byte = std::getc(file);
  // Only an end of file before the first byte counts as the end. An empty line, or a last line
  // without a line feed, still returns true.
  if (byte == EOF) return false;

  // Byte by byte, because fgets cannot tell how much it has read when the line holds a NUL.
  char piece[kLinePiece];
  std::uint32_t size = 0;
  const auto append_piece = [&] {
    // On failure the string is unchanged and the piece is dropped, but reading goes on, so that
    // the next call starts at a new line. A line of 2000 bytes comes in pieces of 999, 999 and 2.
    if (const XFErrorCode error = XFStringEnsure(string, string->length + size + 1)) {
      if (failure) *failure = error;
    } else {
      std::copy_n(piece, size, string->chars + string->length);
      XFStringSetLength(string, string->length + size);
    }
    size = 0;
  };
  for (; byte != '\n' && byte != EOF; byte = std::getc(file)) {
    piece[size++] = static_cast<char>(byte);
    if (size == kLinePiece) append_piece();
  }
  append_piece();
  return true;
}

std::uint32_t XFStringReadBytes(XFString* string, std::uint32_t count, std::FILE* file) {
  // The capacity counts the NUL, so one byte less is read. With capacity 0 that subtraction would
  // wrap around.
  if (!string || !file || string->capacity == 0) return 0;
  XFStringSetLength(string,
                    XFCount(std::fread(string->chars, 1, std::min(count, string->capacity - 1), file)));
  return string->length;
}

std::uint32_t XFStringReadFile(std::FILE* file, XFString* string, const char* file_name) {
  if (!string || !file) return XFStringGetLength(string);
  const std::optional size = platform::file_size(file);
  if (!size) {
    ReportFileError(kXFNoFileInformation, file_name);
    return string->length;
  }

  const std::uint32_t length = XFCount(*size);
  // Without this step, a file longer than the present capacity would be read short and reported as
  // unreadable.
  if (XFStringEnsure(string, length) != kXFOk) return 0;
  if (XFStringReadBytes(string, length, file) < length) {
    ReportFileError(kXFCannotReadFile, file_name);
    XFStringClear(string);
  }
  return string->length;
}

XFErrorCode XFStringWriteBytes(const XFString* string, std::FILE* file, std::uint32_t count,
                               const char* file_name) {
  if (!string || !file) return kXFInvalidArgument;
  // This also makes kXFAll mean the whole string.
  count = std::min(count, string->length);
  if (count == 0 || std::fwrite(string->chars, 1, count, file) == count) return kXFOk;
  return ReportFileError(kXFCannotOpenForWriting, file_name);
}

XFErrorCode XFStringWriteFile(const XFString* string, std::FILE* file, const char* file_name) {
  // Nothing to write is a success even when the file is null, so the length is tested first.
  return XFStringGetLength(string) == 0 ? kXFOk : XFStringWriteBytes(string, file, kXFAll, file_name);
}

long XFStringToLong(const XFString* string, int base, const char** rest) {
  return ToNumber(string, rest, [&](const char* text, char** end) { return std::strtol(text, end, base); });
}

unsigned long XFStringToULong(const XFString* string, int base, const char** rest) {
  return ToNumber(string, rest, [&](const char* text, char** end) { return std::strtoul(text, end, base); });
}
