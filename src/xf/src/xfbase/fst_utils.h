// The glue between UTF-16 text and the library's labels.
//
// In a text, a symbol of one character travels as that character and any other label as its label code point,
// U+F0000 plus its id. The escape code point makes the character after it an ordinary one.

#pragma once

#include <array>
#include <exception>
#include <string_view>

#include "fsm/lookup/parse_table.h"
#include "fsm/model/label_vector.h"
#include "fsm/model/network_vector.h"
#include "xfbase/unicode_string.h"

// The boundary for the library's failures, which have been printed by the time they are thrown.
template <class Result, class Call>
Result XFFstGuarded(Result on_failure, Call call) {
  try {
    return call();
  } catch (const std::exception&) {
    return on_failure;
  }
}

// Starts the library, with a hook that turns its errors into exceptions. Each does nothing the second time.
XFErrorCode XFFstInit();
XFErrorCode XFFstTerminate();

inline constexpr char32_t kXFFirstLabelCodePoint = 0xF0000;

constexpr char32_t XFFstMakeLabelCodePoint(fsm::LABEL_ID id) noexcept { return kXFFirstLabelCodePoint + id; }
constexpr bool XFFstIsLabelCodePoint(char32_t code_point) {
  return code_point >= kXFFirstLabelCodePoint && code_point <= XFFstMakeLabelCodePoint(fsm::NO_LABEL);
}
constexpr fsm::LABEL_ID XFFstLabelCodePointToId(char32_t code_point) {
  return XFFstIsLabelCodePoint(code_point) ? static_cast<fsm::LABEL_ID>(code_point) : fsm::NO_LABEL;
}
// It starts out as the code point of NO_LABEL.
XFErrorCode XFFstSetEscapeCodePoint(char32_t code_point);

// The label as it travels in a text.
XFErrorCode XFFstAppendLabel(XFUnicodeString* out, fsm::LABEL_ID id);
XFErrorCode XFFstAppendLabelCodePoint(XFUnicodeString* out, fsm::LABEL_ID id);
// The label for a reader: its name, or <upper:lower>. The first writes EPSILON as 0 and OTHER as ?.
XFErrorCode XFFstAppendLabelText(fsm::LABEL_ID id, XFUnicodeString* out);
XFErrorCode XFFstAppendLabelName(fsm::LABEL_ID id, XFUnicodeString* out);
// The same for a sequence of labels, in place of what the string holds.
XFErrorCode XFFstLabelsToText(std::span<const fsm::LABEL_ID> labels, XFUnicodeString& out);
// A new string with the labels written out and the escapes gone; null when out of memory.
XFUnicodeString* XFFstLabelStringToText(const XFUnicodeString* text);

// Interns a name; the empty one is EPSILON. Gives NO_LABEL on failure.
fsm::LABEL_ID XFFstSymbolToLabel(const char* name);
// Both stop with kXFSymbolNamespaceFull at the first failure. The new array, which is null when out of
// memory, ends with NO_LABEL and is freed with XFFree.
fsm::LABEL_ID* XFFstSymbolVectorToLabels(const XFVector* names);
XFErrorCode XFFstSymbolArrayToLabels(const char* const* names, fsm::LABEL_ID* labels, std::uint32_t count);

// The longest symbol of the table at the start of a terminated text, or the label whose code point stands
// there, or else the first character, which is interned. Gives NO_LABEL, without moving, at the end and on
// failure.
fsm::LABEL_ID XFFstReadSymbol(const char16_t* text, const char16_t** end, const fsm::PARSE_TABLE* table);
// Reads in one go, as XFFstReadSymbol would one by one, the characters that are symbols of the table and
// begin no longer one. Appends them, and NO_LABEL when that is the whole text, and returns where it stopped.
const char16_t* XFFstReadPlainSymbols(std::u16string_view text, const fsm::PARSE_TABLE& table,
                                      fsm::LAB_VECTOR& symbols);

// The character that each byte stands for, in some 8-bit code.
using XFByteCode = std::array<char16_t, 256>;

// A text to apply: UTF-16, or bytes of a code. Bytes are read straight into symbols as far as each stands
// for a symbol of the table that begins no longer one, as XFFstReadPlainSymbols reads their characters; only
// a text that goes on past that is widened, into the buffer that the caller lends, for the rest to be read
// one symbol at a time.
struct XFFstInput {
  static XFFstInput Units(const XFUnicodeString* units) { return {.units = units}; }
  static XFFstInput Bytes(std::string_view bytes, const XFByteCode& code, XFUnicodeString& widened) {
    return {.bytes = bytes, .code = &code, .widened = &widened};
  }

  bool present() const { return units || code; }
  std::uint32_t length() const { return code ? XFCount(bytes.size()) : XFUnicodeStringGetLength(units); }

  const XFUnicodeString* units = nullptr;
  std::string_view bytes;
  const XFByteCode* code = nullptr;
  XFUnicodeString* widened = nullptr;
};
// Reads the input into the symbols as far as XFFstReadPlainSymbols would, and returns where the text that
// is left begins, for XFFstReadSymbol; null when the bytes cannot be widened for lack of memory.
const char16_t* XFFstReadInput(const XFFstInput& input, const fsm::PARSE_TABLE& table,
                               fsm::LAB_VECTOR& symbols);

// Whether the character makes the one after it an ordinary one (XFFstSetEscapeCodePoint).
bool XFFstIsEscapeCodePoint(char32_t code_point);

// Whether a text of two units or more is one symbol of the table or, without one, the name of a label.
bool XFFstIsSingleSymbol(const XFUnicodeString* text, const fsm::PARSE_TABLE* table);

// A new vector of strings: each label code point by itself, and the runs between them. Null when out of
// memory.
XFVector* XFFstSplitAtLabels(const XFUnicodeString* text);
// Make every character an ordinary one, and undo that.
XFErrorCode XFFstEscapeText(XFUnicodeString* text);
XFErrorCode XFFstUnescapeText(XFUnicodeString* text);

// The length of a symbol's name, and the greatest such on one side of an alphabet.
int XFFstLabelWidth(fsm::LABEL_ID id);
int XFFstAlphabetWidth(const fsm::ALPHABET* alph, fsm::Side side);

// A new binary vector of the labels of all the networks; null on failure.
fsm::ALPHABET* make_common_label_alph(const fsm::NV* nv);
// Whether some symbol on that side of the networks is longer than one character.
bool XFFstHasLongSymbols(const fsm::NV* nv, fsm::Side side);
// A new table of their common alphabet; null when no symbol is that long, and on failure.
fsm::PARSE_TABLE* XFFstMakeCommonParseTable(const fsm::NV* nv, fsm::Side side);

inline constexpr int kXFDefaultThreshold = -1;
// Returns the number of states vectorized.
std::size_t XFFstVectorizeNet(fsm::NETWORK* net, int threshold);
