// Both directions work alike, on bytes. A pass adds its source to the pending input and calls iconv step by
// step, handing the output buffer to a sink after each, until the input is used up or no step gets further.
// Where iconv is stuck, a step skips one unit of input, so that a bad byte costs that byte and no more.

#include "xfbase/unicode_converter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "xfbase/memory.h"

namespace {

using enum XFConversionDirection;

// With the byte order in the name, iconv writes no byte order mark in front of the text.
constexpr char kUnicode[] = "UTF-16LE";
static_assert(std::endian::native == std::endian::little, "units are handed to iconv as they lie in memory");

// Measures the output buffer, in units or bytes by direction, and also how far pending input is
// filled from a file.
constexpr std::uint32_t kChunkSize = 1000;
// More input than this is not the beginning of a sequence that the next chunk will complete.
constexpr std::size_t kLongestTail = 100;

XFErrorCode Open(XFUnicodeConverter& converter, const char* from, const char* to) {
  converter.descriptor = platform::iconv_open(to, from);
  if (converter.descriptor) return kXFOk;
  // Saved at once, because the calls that follow may change errno.
  const int cause = errno;
  XFErrorReport(XFLogLevel::kError, kXFCannotOpenConverter, from, to, std::strerror(cause));
  return cause == ENOMEM ? kXFOutOfMemory : kXFCannotOpenConverter;
}

// Sets up only the pending buffer that the direction uses; the other stays zero. What was
// allocated before a failure is released by the caller.
XFErrorCode AllocateBuffers(XFUnicodeConverter& converter, const char* code_set) {
  if (XFStringSplice(&converter.code_set, 0, kXFAll, XFTextView(code_set))) return kXFOutOfMemory;
  converter.output = XFMalloc(converter.output_size);
  if (!converter.output) return kXFOutOfMemory;
  return converter.direction == kToUnicode
             ? XFStringInit(&converter.pending_bytes, 0)
             : XFUnicodeStringInit(&converter.pending_units, kXFUnicodeStringDefaultCapacity);
}

// The output buffer is allocated after the descriptor is opened, so having one means that both are
// there. A destroyed converter is all zero and counts as not open.
bool IsOpen(const XFUnicodeConverter* converter) { return converter && converter->output; }

// Where a call of iconv has stopped short of the end.
struct Stop {
  int cause;  // The error number.
  // iconv moves the input past all that it converted before it stopped, so a failed call may still
  // have made progress.
  bool consumed_any;
  bool output_full;
  bool may_be_tail;  // The next chunk could complete what is left.
};

// Calling again is not done within the step: it leaves the input where it is, and the loop in
// ConvertPending decides. If nothing was consumed, that loop ends and the input stays pending.
enum class Remedy { kCallAgain, kSkipUnit, kGiveUp };

Remedy Diagnose(const Stop& stop) {
  switch (stop.cause) {
    case 0:
      // An iconv that is linked to another C runtime sets an errno that is not ours.
      return stop.consumed_any || (!stop.output_full && stop.may_be_tail) ? Remedy::kCallAgain
                                                                          : Remedy::kSkipUnit;
    case E2BIG:
      // The output buffer is empty at the start of each step. If nothing was consumed, another
      // call would fail in the same way, so a unit is skipped to keep the loop from stalling.
      return stop.consumed_any ? Remedy::kCallAgain : Remedy::kSkipUnit;
    case EINVAL:
      // The input ends inside a sequence. If more may come, it has to stay pending, or a character
      // split between two chunks would be lost.
      if (stop.may_be_tail) return Remedy::kCallAgain;
      XFErrorReport(XFLogLevel::kInfo, kXFConversionFailed, "EINVAL");
      return Remedy::kSkipUnit;
    case EILSEQ:
      return Remedy::kSkipUnit;
    default:
      XFErrorReport(XFLogLevel::kError, kXFConversionFailed, std::strerror(stop.cause));
      return Remedy::kGiveUp;
  }
}

// Pairs a callback with its data. A null callback discards the output, and an error from the
// callback ends the pass.
struct Sink {
  XFUnicodeConverterSink take;
  void* data;

  XFErrorCode TakeOutput(const XFUnicodeConverter& converter, std::uint32_t count) const {
    return take && count > 0 ? take(data, static_cast<const char*>(converter.output), count) : kXFOk;
  }
};

// Sinks are handed bytes, but this destination counts in units, so 2000 bytes become 1000 units.
Sink SinkInto(XFUnicodeString* destination) {
  const auto take = [](void* string, const char* bytes, std::uint32_t count) {
    return XFUnicodeConverterSinkUnicodeString(string, reinterpret_cast<const char16_t*>(bytes),
                                               XFCount(count / sizeof(char16_t)));
  };
  return {take, destination};
}

// The view points into the pending buffer, so it is valid only until that buffer is next edited.
// For UTF-16 its size is twice the number of units.
std::string_view PendingInput(const XFUnicodeConverter& converter) {
  if (converter.direction == kToUnicode) return XFStringView(&converter.pending_bytes);
  const XFUnicodeString& pending = converter.pending_units;
  return {reinterpret_cast<const char*>(pending.units), pending.length * sizeof(char16_t)};
}

// Allocates only when something stays pending.
XFErrorCode DropPending(XFUnicodeConverter& converter, std::size_t bytes) {
  const std::uint32_t count = XFCount(bytes / converter.input_unit);
  if (converter.direction == kFromUnicode)
    return XFUnicodeStringRemovePrefix(&converter.pending_units, count);
  if (count == converter.pending_bytes.length) return XFStringClear(&converter.pending_bytes);
  return XFStringSplice(&converter.pending_bytes, 0, count, {});
}

// Runs steps over the pending input until it is used up, a step consumes nothing, or a step or the
// sink fails. The input is removed only after the loop, since the steps read straight from the
// pending buffer.
XFErrorCode ConvertPending(XFUnicodeConverter& converter, Sink sink) {
  const std::string_view pending = PendingInput(converter);
  const char* input = pending.data();
  std::size_t input_left = pending.size();

  XFErrorCode result = kXFOk;
  std::uint32_t consumed = 0;
  do {
    std::uint32_t produced = 0;
    result = XFUnicodeConverterStep(converter, input, input_left, consumed, produced);
    if (result == kXFOk) result = sink.TakeOutput(converter, produced);
  } while (result == kXFOk && input_left > 0 && consumed > 0);

  // Done after an error too, so that input already consumed is not converted again by the next
  // pass. The earlier error takes precedence over one from here.
  const XFErrorCode dropped = DropPending(converter, pending.size() - input_left);
  return result == kXFOk ? dropped : result;
}

// Ends a text whose pass had that result.
XFErrorCode Finish(XFUnicodeConverter* converter, Sink sink, XFErrorCode result) {
  if (!IsOpen(converter)) return result;
  // What is still pending belongs to the text that ends here. It is dropped so that it does not
  // run into the beginning of the next one.
  if (const std::size_t left = PendingInput(*converter).size(); left > 0) {
    std::fprintf(stderr, "WARNING: couldn't convert the last %d character of the string\n",
                 static_cast<int>(left / converter->input_unit));
    DropPending(*converter, left);
  }

  // A code set with a shift state holds back its last bytes until iconv is told to return to the initial
  // state.
  auto* output = static_cast<char*>(converter->output);
  std::size_t room = converter->output_size;
  // Null input asks for the reset. In ISO-2022-JP, for example, it can write the three bytes that
  // switch back to ASCII. The call is made after a failed pass as well, to ready the descriptor
  // for the next text, but then its output is not handed on.
  platform::iconv(converter->descriptor, nullptr, nullptr, &output, &room);
  return result == kXFOk ? sink.TakeOutput(*converter, XFCount(converter->output_size - room)) : result;
}

}  // namespace

XFUnicodeConverter* XFUnicodeConverterCreate(const char* from, const char* to, XFErrorCode* failure) {
  // Stands when the record itself cannot be allocated and the initialization never runs.
  XFErrorCode result = kXFOutOfMemory;
  auto* converter = XFCreateRecord<XFUnicodeConverter>("XFUnicodeConverter", [&](XFUnicodeConverter* record) {
    result = XFUnicodeConverterInit(record, from, to);
    return result;
  });
  if (!converter && failure) *failure = result;
  return converter;
}

XFUnicodeConverter* XFUnicodeConverterCreateToUnicode(const char* code_set) {
  return XFUnicodeConverterCreate(code_set, nullptr);
}

XFUnicodeConverter* XFUnicodeConverterCreateFromUnicode(const char* code_set) {
  return XFUnicodeConverterCreate(nullptr, code_set);
}

// A source code set selects the direction to Unicode, and the target name is then ignored. The
// whole record is assigned before anything can fail, so that a failure at any later step can be
// cleaned up by the destroy function.
XFErrorCode XFUnicodeConverterInit(XFUnicodeConverter* converter, const char* from, const char* to) {
  if (!converter) return kXFOk;
  if (from) {
    *converter = {.direction = kToUnicode, .input_unit = 1, .output_size = kChunkSize * sizeof(char16_t)};
  } else {
    *converter = {.direction = kFromUnicode, .input_unit = sizeof(char16_t), .output_size = kChunkSize};
    if (!to) return XFErrorReport(XFLogLevel::kInternalError, kXFInvalidArgument);
  }

  XFErrorCode result = from ? Open(*converter, from, kUnicode) : Open(*converter, kUnicode, to);
  if (result == kXFOk) result = AllocateBuffers(*converter, from ? from : to);
  if (result != kXFOk) XFUnicodeConverterDestroy(converter);
  return result;
}

XFErrorCode XFUnicodeConverterDestroy(XFUnicodeConverter* converter) {
  if (!converter) return kXFOk;
  if (converter->descriptor) platform::iconv_close(converter->descriptor);
  XFStringDestroy(&converter->code_set);
  XFStringDestroy(&converter->pending_bytes);
  XFUnicodeStringDestroy(&converter->pending_units);
  XFFree(converter->output);
  *converter = {};
  return kXFOk;
}

XFErrorCode XFUnicodeConverterDelete(XFUnicodeConverter* converter) {
  XFUnicodeConverterDestroy(converter);
  XFFree(converter);
  return kXFOk;
}

// Converts a complete text: one pass, then the end of the text, which leaves the converter ready
// for another. An error of the pass is what the caller gets back.
XFErrorCode XFUnicodeConverterToUnicode(XFUnicodeConverter* converter, XFUnicodeString* destination,
                                        const XFString* source) {
  return Finish(converter, SinkInto(destination),
                XFUnicodeConverterToUnicodePass(converter, source, destination));
}

XFErrorCode XFUnicodeConverterToUnicodeFromChars(XFUnicodeConverter* converter, const char* bytes,
                                                 std::uint32_t count, XFUnicodeString* destination) {
  const XFString source = XFStringBorrow(XFTextView(bytes, count));
  return XFUnicodeConverterToUnicode(converter, destination, &source);
}

// The sink may be called several times, with at most 1000 bytes each time and no NUL added. The
// bytes lie in the output buffer, which the next step overwrites, so a sink must copy what it
// wants to keep.
XFErrorCode XFUnicodeConverterFromUnicode(XFUnicodeConverter* converter, const XFUnicodeString* source,
                                          XFUnicodeConverterSink sink, void* sink_data) {
  return Finish(converter, {sink, sink_data},
                XFUnicodeConverterFromUnicodePass(converter, source, sink, sink_data));
}

XFErrorCode XFUnicodeConverterFromUnicodeToString(XFUnicodeConverter* converter,
                                                  const XFUnicodeString* source, XFString* destination) {
  return XFUnicodeConverterFromUnicode(converter, source, XFUnicodeConverterSinkString, destination);
}

XFErrorCode XFUnicodeConverterToUnicodePass(XFUnicodeConverter* converter, const XFString* source,
                                            XFUnicodeString* destination) {
  if (!IsOpen(converter)) return kXFOk;
  // The direction decides which pending buffer is read, so a source added to the other one would
  // never be converted.
  if (converter->direction != kToUnicode)
    return XFErrorReport(XFLogLevel::kInternalError, kXFInvalidArgument);
  const XFErrorCode result =
      XFUnicodeConverterSourceString(source, converter->pending_bytes, converter->at_end);
  return result == kXFOk ? ConvertPending(*converter, SinkInto(destination)) : result;
}

XFErrorCode XFUnicodeConverterFromUnicodePass(XFUnicodeConverter* converter, const XFUnicodeString* source,
                                              XFUnicodeConverterSink sink, void* sink_data) {
  if (!IsOpen(converter)) return kXFOk;
  if (converter->direction != kFromUnicode)
    return XFErrorReport(XFLogLevel::kInternalError, kXFInvalidArgument);
  const XFErrorCode result =
      XFUnicodeConverterSourceUnicodeString(source, converter->pending_units, converter->at_end);
  return result == kXFOk ? ConvertPending(*converter, {sink, sink_data}) : result;
}

// Makes one call of iconv into an empty output buffer and moves the input past what was converted
// or skipped. Take UTF-8 input of "abc" and a lone 0xC3 at the end of the text: iconv converts
// three bytes and stops with EINVAL, the fourth is skipped, and the step reports 4 bytes consumed
// and 6 produced.
XFErrorCode XFUnicodeConverterStep(XFUnicodeConverter& converter, const char*& input, std::size_t& input_left,
                                   std::uint32_t& consumed, std::uint32_t& produced) {
  // Set before the early return, where zero consumed tells the caller's loop to stop.
  consumed = produced = 0;
  if (!IsOpen(&converter) || input_left == 0) return kXFOk;

  const std::size_t input_size = input_left;
  auto* output = static_cast<char*>(converter.output);
  std::size_t room = converter.output_size;
  Remedy remedy = Remedy::kCallAgain;
  // A failing iconv might not set our errno. Clearing it keeps an old value from being taken for
  // the cause.
  errno = 0;
  if (platform::iconv(converter.descriptor, &input, &input_left, &output, &room) == platform::kIconvFailed) {
    remedy = Diagnose({.cause = errno,
                       .consumed_any = input_left < input_size,
                       .output_full = room == 0,
                       .may_be_tail = !converter.at_end && input_left <= kLongestTail});
  }
  if (remedy == Remedy::kSkipUnit) {
    // A unit is one byte, or two for UTF-16, so the input stays aligned to whole units after a
    // skip.
    const std::size_t skipped = std::min<std::size_t>(converter.input_unit, input_left);
    input += skipped;
    input_left -= skipped;
  }

  // Skipped input counts as consumed, or the loop would stop at the first bad byte.
  consumed = XFCount(input_size - input_left);
  produced = XFCount(converter.output_size - room);
  return remedy == Remedy::kGiveUp ? kXFConversionFailed : kXFOk;
}

XFErrorCode XFUnicodeConverterSourceString(const XFString* source, XFString& pending, bool& at_end) {
  // A string is complete in itself, so an unfinished sequence at its end is skipped instead of
  // being kept for more input.
  at_end = true;
  return XFStringSplice(&pending, pending.length, 0, XFStringView(source));
}

XFErrorCode XFUnicodeConverterSourceUnicodeString(const XFUnicodeString* source, XFUnicodeString& pending,
                                                  bool& at_end) {
  at_end = true;
  return XFUnicodeStringAppendN(&pending, source, kXFAll);
}

XFErrorCode XFUnicodeConverterSourceFile(std::FILE* file, XFString& pending, bool& at_end) {
  if (!file) {
    at_end = true;
    return kXFOk;
  }
  if (const XFErrorCode error = XFStringEnsure(&pending, kChunkSize)) return error;
  // Tops the pending input up to 1000 bytes: with a tail of 40 left over, 960 are read. The
  // minimum keeps the subtraction from wrapping when more than that is pending.
  const std::uint32_t wanted = kChunkSize - std::min(pending.length, kChunkSize);
  XFStringSetLength(&pending,
                    pending.length + XFCount(std::fread(pending.chars + pending.length, 1, wanted, file)));

  // The end shows only when a read runs into it. A file of exactly 1000 bytes, read with nothing
  // pending, takes a second call that reads nothing. A read error also counts as the end.
  if (std::ferror(file) || std::feof(file)) at_end = true;
  return std::ferror(file) ? XFErrorReport(XFLogLevel::kError, kXFCannotReadFile, "") : kXFOk;
}

XFErrorCode XFUnicodeConverterSinkString(void* string, const char* bytes, std::uint32_t count) {
  auto* bytes_so_far = static_cast<XFString*>(string);
  // Inserts at the end by replacing no bytes there, so the output of successive steps adds up.
  return XFStringSplice(bytes_so_far, XFStringGetLength(bytes_so_far), 0, XFTextView(bytes, count));
}

XFErrorCode XFUnicodeConverterSinkFile(void* file, const char* bytes, std::uint32_t count) {
  // Without a file or bytes the output is dropped, and that counts as success.
  if (!file || !bytes || std::fwrite(bytes, 1, count, static_cast<std::FILE*>(file)) == count) return kXFOk;
  return XFErrorReport(XFLogLevel::kError, kXFCannotWriteFile, "");
}

// The count is in units here, not in bytes as for the other two sinks, so it cannot serve as a
// callback without the adapter in SinkInto.
XFErrorCode XFUnicodeConverterSinkUnicodeString(void* string, const char16_t* units, std::uint32_t count) {
  return XFUnicodeStringAppendUnits(static_cast<XFUnicodeString*>(string), units, count);
}
