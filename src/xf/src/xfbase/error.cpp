// A message is formatted into the shared buffer, which then changes places with the buffer of the current
// message. The current message can thus be an argument of the next one, as it is when it gets its prefix, and
// outlasts any formatting that raises no error.

#include "xfbase/error.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "xfbase/ascii.h"
#include "xfbase/memory.h"

namespace {

// Spares reallocations for short texts: "Invalid argument " needs 18 bytes with its terminator but
// gets 50, while a text that needs 61 gets exactly 61.
constexpr std::size_t kSmallestBuffer = 50;
constexpr std::string_view kTraceJoiner = "\n-> ";
constexpr char kNoMemoryForMessage[] = "[FATAL ERROR] Cannot allocate memory for message";

// The thresholds that can be set by name. kNone and kUnknown are not among them, so the threshold
// stays between kDebug and kInternalError.
constexpr std::pair<std::string_view, XFLogLevel> kLevelNames[] = {
    {"debug", XFLogLevel::kDebug},
    {"info", XFLogLevel::kInfo},
    {"warning", XFLogLevel::kWarning},
    {"error", XFLogLevel::kError},
    {"internalerror", XFLogLevel::kInternalError},
};

struct Buffer {
  // Owned, but copied as a plain pointer: only one of the copies may be freed, which is Replace's
  // work.
  char* block = nullptr;
  std::size_t size = 0;
  const char* text = "";  // The block's content, or a fixed text.
};

constinit struct {
  XFErrorCode code = kXFOk;
  Buffer shared;
  Buffer message;
  Buffer trace;
  std::optional<std::size_t> newest_length;  // Of the trace's first entry, while that can be replaced.

  XFLogLevel threshold = XFLogLevel::kInternalError;
  XFLogCallback callback = XFLogDefaultCallback;
  void* user_data = nullptr;
} state;

// XFMalloc would report its failure with a message and a trace entry, and so come back here without end.
Buffer Allocate(std::size_t size) {
  // The text points at the block before anything is written there, so the caller must fill it.
  if (auto* block = static_cast<char*>(std::malloc(size))) return {block, size, block};
  XFMemReportFailure(size);
  state.code = kXFOutOfMemory;
  return {.text = kNoMemoryForMessage};
}

// Frees the old block, so whatever is still needed from it must have been copied by now.
void Replace(Buffer& buffer, Buffer replacement) { std::free(std::exchange(buffer, replacement).block); }

const char* Format(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const char* text = XFErrorFormatV(format, arguments);
  va_end(arguments);
  return text;
}

// Null for a null table, a code out of range or an empty slot. With a count of 100, code 99 is
// looked up and code 100 is not.
const char* FindFormat(const XFErrorTable* table, int code) {
  return table && code >= 0 && code < table->count ? table->formats[code] : nullptr;
}

XFErrorCode Set(const XFErrorTable* table, int code, std::va_list arguments) {
  if (const char* format = FindFormat(table, code)) {
    // Set before formatting, so that a failed allocation can put kXFOutOfMemory in its place.
    state.code = XFErrorCode{code};
    XFErrorFormatV(format, arguments);
    std::swap(state.shared, state.message);
    if (state.code != kXFOk) XFErrorTracePush();
  } else {
    // Recurses once at most, since the layer's own table has kXFUnknownErrorCode. Code 250 leaves
    // the current code 1 and the message "Unknown error code 250 ", yet 250 is returned.
    XFErrorSet(kXFUnknownErrorCode, code);
  }
  return XFErrorCode{code};
}

// The pieces may lie in the old trace, which stays when the new one cannot be allocated.
bool SetTrace(std::initializer_list<std::string_view> pieces) {
  std::size_t length = 0;
  for (const std::string_view piece : pieces) length += piece.size();
  const Buffer trace = Allocate(length + 1);
  if (!trace.block) return false;

  char* end = trace.block;
  for (const std::string_view piece : pieces) end = std::ranges::copy(piece, end).out;
  *end = '\0';
  Replace(state.trace, trace);
  return true;
}

}  // namespace

const char* XFErrorFormatV(const char* format, std::va_list arguments) {
  std::va_list trial;
  va_copy(trial, arguments);
  // Only measures. It works on a copy because a va_list cannot be read twice, and the real pass
  // below needs the original.
  const int length = format ? std::vsnprintf(nullptr, 0, format, trial) : -1;
  va_end(trial);

  Buffer& buffer = state.shared;
  if (length < 0) return buffer.text = "";
  const std::size_t size = static_cast<std::size_t>(length) + 1;
  // A failed allocation also frees the old block and leaves size 0, so the next call tries again.
  // The text is then the fixed one, which the test below leaves in place.
  if (size > buffer.size) Replace(buffer, Allocate(std::max(size, kSmallestBuffer)));
  if (buffer.block) {
    std::vsnprintf(buffer.block, buffer.size, format, arguments);
    buffer.text = buffer.block;
  }
  return buffer.text;
}

const char* XFErrorFormat(int code, ...) {
  std::va_list arguments;
  va_start(arguments, code);
  const char* text = XFErrorTableFormatV(&kXFErrorTable, code, arguments);
  va_end(arguments);
  return text;
}

const char* XFErrorTableFormat(const XFErrorTable* table, int code, ...) {
  std::va_list arguments;
  va_start(arguments, code);
  const char* text = XFErrorTableFormatV(table, code, arguments);
  va_end(arguments);
  return text;
}

const char* XFErrorTableFormatV(const XFErrorTable* table, int code, std::va_list arguments) {
  if (const char* format = FindFormat(table, code)) return XFErrorFormatV(format, arguments);
  // XFErrorSet swaps its text into the message buffer, so the result comes from there and not from
  // the shared buffer.
  XFErrorSet(kXFUnknownErrorCode, code);
  return state.message.text;
}

XFErrorCode XFErrorSet(int code, ...) {
  std::va_list arguments;
  va_start(arguments, code);
  const XFErrorCode result = Set(&kXFErrorTable, code, arguments);
  va_end(arguments);
  return result;
}

XFErrorCode XFErrorTableSet(const XFErrorTable* table, int code, ...) {
  std::va_list arguments;
  va_start(arguments, code);
  const XFErrorCode result = Set(table, code, arguments);
  va_end(arguments);
  return result;
}

XFErrorCode XFErrorReport(XFLogSite site, int code, ...) {
  const bool is_notice = site.level >= XFLogLevel::kDebug && site.level <= XFLogLevel::kWarning;
  // At the initial threshold even a warning ends here, without touching the code, message or
  // trace.
  if (is_notice && !XFLogAdmits(site.level)) return XFErrorCode{code};

  std::va_list arguments;
  va_start(arguments, code);
  const XFErrorCode result = Set(&kXFErrorTable, code, arguments);
  va_end(arguments);

  XFErrorLog(site.level, site.file, site.line);
  // Sets the message to "No error" too. A warning's trace entry stays, while XFErrorLog has
  // already dropped that of a debug or info message.
  if (is_notice) XFErrorSet(kXFOk);
  return result;
}

XFErrorCode XFErrorGetCode() { return state.code; }

const char* XFErrorGetMessage() { return state.message.text; }

const char* XFErrorGetTrace() { return state.trace.text; }

// Only redirects the texts. The blocks stay allocated for later messages.
XFErrorCode XFErrorClear() {
  state.code = kXFOk;
  state.message.text = "";
  state.trace.text = "";
  state.newest_length.reset();
  return kXFOk;
}

XFErrorCode XFErrorFreeBuffers() {
  for (Buffer* buffer : {&state.shared, &state.message, &state.trace}) Replace(*buffer, {});
  state.newest_length.reset();
  return kXFOk;
}

void XFErrorTracePush() {
  const std::string_view entry = state.message.text;
  const std::string_view older = state.trace.text;
  // Should the push fail, an older entry must not be replaced in this one's stead.
  state.newest_length.reset();
  if (SetTrace({entry, older.empty() ? "" : kTraceJoiner, older})) state.newest_length = entry.size();
}

void XFErrorTraceReplaceNewest(const char* text) {
  if (!state.newest_length) return;
  // What follows the newest entry, joiner included. In "B\n-> A" the newest length is 1 and the
  // rest is "\n-> A": the text "C" gives "C\n-> A", and null gives "A".
  std::string_view rest = state.trace.text + *state.newest_length;
  if (text) {
    const std::string_view entry = text;
    if (SetTrace({entry, rest})) state.newest_length = entry.size();
  } else {
    if (rest.starts_with(kTraceJoiner)) rest.remove_prefix(kTraceJoiner.size());
    // The entry that is now first belongs to an earlier error and must not be replaced.
    if (SetTrace({rest})) state.newest_length.reset();
  }
}

const char* XFLog(XFLogLevel level, const char* file, int line) {
  const bool prefixed = level != XFLogLevel::kNone;
  // File and line are passed for every level, but only the format for internal errors prints them;
  // printf ignores surplus arguments.
  if (prefixed) Format(XFLogPrefixFormat(level), state.message.text, file ? file : "", line);
  const Buffer& emitted = prefixed ? state.shared : state.message;
  if (XFLogAdmits(level)) state.callback(state.user_data, emitted.text);
  return emitted.text;
}

void XFErrorLog(XFLogLevel level, const char* file, int line) {
  // The pointers differ when a prefixed text lies in the shared buffer, and the swap makes it
  // current. At kNone XFLog returns the message itself, and a swap would lose it.
  if (XFLog(level, file, line) != state.message.text) std::swap(state.shared, state.message);
  // kXFOk pushed no entry, so the newest one is an earlier error's.
  if (state.code == kXFOk) return;
  XFErrorTraceReplaceNewest(level >= XFLogLevel::kWarning ? state.message.text : nullptr);
}

XFErrorCode XFLogSetLevelByName(const char* name) {
  if (!name) return kXFOk;
  for (const auto& [level_name, level] : kLevelNames) {
    if (XFEqualIgnoringCase(name, level_name)) {
      state.threshold = level;
      return kXFOk;
    }
  }
  // Every threshold that can be set admits this level, so a wrong name is always passed to the
  // callback.
  return XFErrorReport(XFLogLevel::kInternalError, kXFInvalidArgument);
}

XFLogLevel XFLogGetLevel() { return state.threshold; }

// A threshold of kError admits kError, kInternalError and kUnknown. kNone lies below every
// threshold and is never admitted.
bool XFLogAdmits(XFLogLevel level) { return state.threshold <= level; }

XFErrorCode XFLogSetCallback(XFLogCallback callback, void* user_data) {
  state.callback = callback ? callback : XFLogDefaultCallback;
  state.user_data = user_data;
  return kXFOk;
}

void XFLogDefaultCallback(void*, const char* text) { std::fprintf(stderr, "%s\n", text); }
