/*
 * Holds the layer's message formats and arranges them at compile time into an array indexed by
 * code. kMessages may list codes in any order and with gaps; kFormats spreads them over kCodeCount
 * slots, which kXFErrorTable exposes for lookup and XFLogPrefixFormat reads directly. The log
 * prefixes share the code space with the errors, in the slots right after kXFUnknownErrorCode.
 */
#include <algorithm>
#include <array>

#include "xfbase/error.h"

namespace {

// Must exceed the highest code listed. An entry with code 100 would index past the array while
// kFormats is computed, and the constant expression would not compile.
constexpr int kCodeCount = 100;

// Puts kDebug at code 2 and kUnknown at 7. kNone would land on 1, the code of kXFUnknownErrorCode,
// so it must not get here. A level inserted in the enum shifts the later prefixes, and kUnknown
// can move up to 9 before it meets kXFInvalidArgument.
constexpr int PrefixCode(XFLogLevel level) { return static_cast<int>(level) + 1; }

// Codes are grouped by tens. Those without a name are there for the layer's callers.
constexpr struct {
  int code;
  // Its conversions must match, in type and order, the arguments that callers pass with the code,
  // because they are read from a va_list. kXFStatesVectorized, for one, takes int, int, long and
  // double. A prefix format must start with the %s for the message.
  const char* format;
} kMessages[] = {
    {kXFOk, "No error"},
    {kXFUnknownErrorCode, "Unknown error code %d "},
    {PrefixCode(XFLogLevel::kDebug), "[DEBUG] %s "},
    {PrefixCode(XFLogLevel::kInfo), "[INFO] %s "},
    {PrefixCode(XFLogLevel::kWarning), "[WARNING] %s "},
    {PrefixCode(XFLogLevel::kError), "[ERROR] %s "},
    {PrefixCode(XFLogLevel::kInternalError), "[INTERNAL ERROR] %s (\"%s\", line %d)"},
    {PrefixCode(XFLogLevel::kUnknown), "[UNKNOWN] %s "},

    {kXFInvalidArgument, "Invalid argument "},
    {kXFIndexOutOfBounds, "Index out of bounds: %d (%d-%d) "},
    {kXFFailedCall, "Internal error in call to \"%s\" "},
    {13, "Unknown variable \"%s\" "},
    {14, "Unknown variable type \"%s\" "},
    {kXFInvalidInteger, "Invalid integer \"%s\" at \"%s\" "},
    {16, "Invalid boolean value \"%s\""},
    {17, "Unknown option \"%s\" "},
    {18, "Option \"%s\" need an extra argument "},
    {19, "Valid command line option are: "},
    {kXFOutOfMemory, "Cannot allocate %d bytes "},
    {kXFCannotCreateObject, "Cannot create object \"%s\" "},
    {kXFBufferTooSmall, "buffer too small, must be greater than %d bytes. "},

    {kXFCannotOpenForReading, "Cannot open file \"%s\" for reading "},
    {kXFCannotOpenForWriting, "Cannot open file \"%s\" for writing "},
    {32, "Cannot open file \"%s\" for reading/writing "},
    {33, "Cannot close file \"%s\" "},
    {kXFCannotReadFile, "Cannot read file \"%s\" "},
    {kXFCannotWriteFile, "Cannot write file \"%s\" "},
    {36, "Read error in file \"%s\", line %d "},
    {37, "Write error in file \"%s\", line %d "},
    {38, "File \"%s\" already exists "},
    {39, "File \"%s\" does not exist "},
    {40, "End of file reached "},
    {kXFLoadingFile, "Loading file \"%s\" "},
    {kXFFileLoaded, "File \"%s\" loaded "},
    {43, "Saving file \"%s\" "},
    {44, "File \"%s\" saved "},
    {kXFNoFileInformation, "Cannot get information of file \"%s\" "},

    {50, "Cannot create module \"%s\". "},
    {51, "Module \"%s\" does not support the following arguments: "},
    {52, "Group of module parameters \"%s/%s\" does not support the following arguments: "},
    {53, "\"%s\"=\"%s\" "},
    {54, "Module \"%s\" returned unexpected result: %d characters starting with: "},
    {55, "Module \"%s\" returned unexpected metadata: %d characters starting with \"%s\" "},
    {56, "Cannot set module parameters \"%s\" "},
    {57, "Module \"%s\" does not take parameters "},
    {58, "Module \"%s\" does not take \"%s\" as a group of parameters "},

    {60, "XML_GetBuffer() failed "},
    {61, "%s: line %d: XML Parser error: %s"},
    {62, "\"%s\" is not a valid XML file. "},
    {63, "\"%s\" is not a supported tag"},
    {64, "\"%s\" is not a supported condition operator"},

    {kXFCannotOpenConverter, "Cannot open codeset converter from \"%s\" to \"%s\": %s"},
    {kXFNoToUnicodeConverter, "No default codeset converter for converting to Unicode"},
    {kXFNoFromUnicodeConverter, "No default codeset converter for converting from Unicode"},
    {kXFConversionFailed, "Error while converting input string: %s"},

    {80, "Expected %d network(s), found %d "},
    {kXFNoNetworkToApply, "No network to apply "},
    {kXFInvalidFstId, "Invalid fst id \"%s\" "},
    {kXFInvalidScriptLine, "Invalid line \"%s\" in script \"%s\" "},
    {kXFStatesVectorized, "Transducer %d:\t%d out of %li states vectorized (%.2f %%)"},
    {kXFCannotLoadFst, "Cannot load FST file \"%s\""},
    {kXFSymbolNamespaceFull, "No space left in symbol namespace"},
    {87, "%s[%d]: STATES: %d -> %d (%2.1f%%), ARCS: %d -> %d (%2.1f%%)"},
    {kXFUnknownOptimization, "Unknown optimization \"%s\""},
    {kXFOptimizationNotAvailable, "Optimization \"%s\" is not available"},

    {90, "Cannot load HMM file \"%s\" "},
    {91, "Invalid tag cut symbol \"%s\" "},
    {92, "Invalid tag cut number \"%s\" "},
    {93, "Invalid metadata received \"%s\" "},
    {94, "Cannot find tags in \"%s\" "},
    {95, "Invalid list of tags \"%s\" "},
    {96, "The HMM model does not contain the tag \"%s\" "},
    {97, "Ambiguous end of sentence token encountered"},
};

// A code that is not listed is known all the same, and has an empty message.
constexpr auto kFormats = [] {
  std::array<const char*, kCodeCount> formats{};
  // A slot left null, such as 98, would make the lookup report an unknown code.
  formats.fill("");
  // If a code is listed twice, the later entry silently wins.
  for (const auto& [code, format] : kMessages) formats[code] = format;
  return formats;
}();

}  // namespace

// Being initialized at compile time, the table is ready even for errors raised while other files'
// static objects are constructed.
constinit const XFErrorTable kXFErrorTable{kCodeCount, kFormats.data()};

const char* XFLogPrefixFormat(XFLogLevel level) {
  // Clamping keeps the index among the prefixes: kNone gets the debug prefix, and a value above
  // kUnknown gets "[UNKNOWN] %s ". Without it kNone would select "Unknown error code %d ", whose
  // %d does not fit the string that XFLog passes first.
  return kFormats[PrefixCode(std::clamp(level, XFLogLevel::kDebug, XFLogLevel::kUnknown))];
}
