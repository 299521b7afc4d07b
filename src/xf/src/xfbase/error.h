// How the layer reports: an operation returns kXFOk or an error code, and leaves behind a current code, a
// current message and a trace of the messages so far. Success does not clear them. All of this is
// process-wide and unguarded, like the rest of the layer, which expects one caller at a time.
//
// A code is followed by the arguments of its printf format. It is passed as an `int` because the parameter
// before a `...` must not be of a type that gets promoted.

#pragma once

#include <cstdarg>

// The codes that the layer raises, with their arguments.
enum XFErrorCode : int {
  kXFOk = 0,
  kXFUnknownErrorCode = 1,  // code

  kXFInvalidArgument = 10,
  kXFIndexOutOfBounds = 11,    // index, lower bound, upper bound
  kXFFailedCall = 12,          // function
  kXFInvalidInteger = 15,      // text, its unparsed rest
  kXFOutOfMemory = 20,         // size
  kXFCannotCreateObject = 21,  // type
  kXFBufferTooSmall = 22,      // size

  // Each takes the name of a file.
  kXFCannotOpenForReading = 30,
  kXFCannotOpenForWriting = 31,
  kXFCannotReadFile = 34,
  kXFCannotWriteFile = 35,
  kXFLoadingFile = 41,
  kXFFileLoaded = 42,
  kXFNoFileInformation = 45,

  kXFCannotOpenConverter = 70,  // from, to, cause
  kXFNoToUnicodeConverter = 71,
  kXFNoFromUnicodeConverter = 72,
  kXFConversionFailed = 73,  // cause

  kXFNoNetworkToApply = 81,
  kXFInvalidFstId = 82,       // id
  kXFInvalidScriptLine = 83,  // line, script
  kXFStatesVectorized = 84,   // network (int), vectorized (int), states (long), percentage (double)
  kXFCannotLoadFst = 85,      // file
  kXFSymbolNamespaceFull = 86,
  kXFUnknownOptimization = 88,       // name
  kXFOptimizationNotAvailable = 89,  // name
};

enum class XFLogLevel { kNone, kDebug, kInfo, kWarning, kError, kInternalError, kUnknown };

// Message formats, indexed by code. A code outside the table, or whose format is null, is unknown: formatting
// or setting it sets kXFUnknownErrorCode instead.
struct XFErrorTable {
  int count;
  const char* const* formats;
};

// The layer's own messages, and the format that wraps a message at a level above kNone.
extern const XFErrorTable kXFErrorTable;
const char* XFLogPrefixFormat(XFLogLevel level);

// The text lives in a shared buffer until the next message is formatted, and cannot be an argument of that
// message. It is never null: when memory runs out it is a fixed text that says so.
const char* XFErrorFormatV(const char* format, std::va_list arguments);
const char* XFErrorFormat(int code, ...);
const char* XFErrorTableFormat(const XFErrorTable* table, int code, ...);
const char* XFErrorTableFormatV(const XFErrorTable* table, int code, std::va_list arguments);

// Records an error without logging it, and returns the code given. kXFOk leaves no entry in the trace.
XFErrorCode XFErrorSet(int code, ...);
XFErrorCode XFErrorTableSet(const XFErrorTable* table, int code, ...);

// A level together with the place that names it, which internal errors print.
struct XFLogSite {
  XFLogSite(XFLogLevel site_level, const char* site_file = __builtin_FILE(), int site_line = __builtin_LINE())
      : level(site_level), file(site_file), line(site_line) {}

  XFLogLevel level;
  const char* file;
  int line;
};

// Records and logs an error, and returns the code given: `XFErrorReport(XFLogLevel::kError, code, ...)`.
// Debug, info and warning messages are raised only when the threshold admits them, and then leave the current
// code kXFOk, whatever it was.
XFErrorCode XFErrorReport(XFLogSite site, int code, ...);

XFErrorCode XFErrorGetCode();
// Both texts are valid until the next error, and are never null. The trace has the newest entry first.
const char* XFErrorGetMessage();
const char* XFErrorGetTrace();

XFErrorCode XFErrorClear();
// Empties the message and the trace but keeps the current code.
XFErrorCode XFErrorFreeBuffers();

// Adds the current message to the trace.
void XFErrorTracePush();
// Replaces the entry pushed last, if it is still there. A null text removes it.
void XFErrorTraceReplaceNewest(const char* text);

// Returns the current message with the level's prefix, and passes it to the callback if the level is
// admitted.
const char* XFLog(XFLogLevel level, const char* file, int line);
// As XFLog, and the result becomes the current message. It also replaces the current error's entry in the
// trace, which below the level of a warning is removed instead.
void XFErrorLog(XFLogLevel level, const char* file, int line);

// The threshold starts at kInternalError. Its names, in any case, are "debug", "info", "warning", "error" and
// "internalerror"; null changes nothing, and any other is kXFInvalidArgument.
XFErrorCode XFLogSetLevelByName(const char* name);
XFLogLevel XFLogGetLevel();
bool XFLogAdmits(XFLogLevel level);

using XFLogCallback = void (*)(void* user_data, const char* text);
// Null restores the default, which writes a line to stderr.
XFErrorCode XFLogSetCallback(XFLogCallback callback, void* user_data);
void XFLogDefaultCallback(void* user_data, const char* text);
