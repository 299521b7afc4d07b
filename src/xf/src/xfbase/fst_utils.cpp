/*
 * Converts between UTF-16 text, where a label may stand as one code point, and the label ids of
 * the fsm library, and starts and stops that library. Reading takes a run of plain symbols
 * straight from a table first, then goes on symbol by symbol from where the run stopped; writing
 * goes from ids back to text. Both directions share the escape code point in `settings`, so a text
 * has to be read under the escape it was written with. XFFstInit comes before work that interns or
 * looks up labels: without a label table, interning gives NO_LABEL.
 */
#include "xfbase/fst_utils.h"

#include <utility>

#include "fsm/apply/fast_paths.h"
#include "fsm/library.h"
#include "fsm/model/arc_vectors.h"
#include "fsm/reader/network_reader.h"
#include "xfbase/memory.h"

using fsm::LABEL_ID;
using fsm::NO_LABEL;

namespace {

// The arc count that XFFstVectorizeNet passes on when its caller gives kXFDefaultThreshold.
constexpr std::size_t kUsualThreshold = 29;

struct Settings {
  // Lies in the range of label code points until XFFstSetEscapeCodePoint moves it, so code that
  // reads a text tests for the escape before it tests for a label.
  char32_t escape = XFFstMakeLabelCodePoint(NO_LABEL);
  // The hook that was in force before XFFstInit, put back when the start fails or the library is
  // terminated.
  fsm::ErrorHook outer_hook = nullptr;
};
// Initialised at compile time, so it can be used even while other globals are still being
// constructed.
constinit Settings settings;

// False for every id while there is no label table, which lets callers go on to label_of without a
// check of their own.
bool IsLabel(LABEL_ID id) { return fsm::label_table && id < fsm::label_count(); }

// The escape is compared separately because it may have been set to a character outside the label
// range.
bool NeedsEscape(char32_t code_point) {
  return XFFstIsLabelCodePoint(code_point) || code_point == settings.escape;
}

// A label or an ordinary character, with the units that spell it in a text.
struct Piece {
  // Reading advances by the size of this one, so that an escape is passed together with its
  // character.
  std::u16string_view units;
  std::u16string_view character;  // The units without their escape.
  LABEL_ID label = NO_LABEL;
};

// The length is in UTF-16 units: 1, or 2 for a surrogate pair.
char32_t DecodeAt(const char16_t* text, std::size_t& length) {
  std::uint32_t extra = 0;
  const char32_t code_point = XFUnicodeDecodeAt(text, &extra);
  length = 1 + extra;
  return code_point;
}

// The text is terminated. An escape with nothing after it is an ordinary character, and so is the code point
// of a label that does not exist.
Piece PieceAt(const char16_t* text) {
  std::size_t length = 0;
  const char32_t code_point = DecodeAt(text, length);
  // Under the default escape, which takes two units, an escape before "a" gives units of length 3
  // and a character of length 1, and the label stays NO_LABEL even if the escaped character is a
  // label code point. An escape of 0 escapes nothing here.
  if (code_point == settings.escape && code_point != 0 && text[length] != 0) {
    std::size_t escaped_length = 0;
    DecodeAt(text + length, escaped_length);
    return {{text, length + escaped_length}, {text + length, escaped_length}};
  }
  // An escape that ends the text gets this far, and must not be taken for a label although it may
  // lie in their range.
  const LABEL_ID id = code_point == settings.escape ? NO_LABEL : XFFstLabelCodePointToId(code_point);
  return {{text, length}, {text, length}, IsLabel(id) ? id : NO_LABEL};
}

// Stops at the first error that `visit` returns.
template <class Visit>
XFErrorCode ForEachPiece(const XFUnicodeString* text, Visit visit) {
  // Goes by the length, not the terminator, so a zero unit inside the text is a piece like others.
  // A piece has at least one unit, so the loop moves on.
  for (std::size_t at = 0; at < XFUnicodeStringGetLength(text);) {
    const Piece piece = PieceAt(text->units + at);
    if (const XFErrorCode error = visit(piece)) return error;
    at += piece.units.size();
  }
  return kXFOk;
}

XFErrorCode Append(XFUnicodeString* out, std::u16string_view units) {
  return XFUnicodeStringAppendUnits(out, units.data(), XFCount(units.size()));
}

// Writes a character so that PieceAt gives it back as an ordinary one. U+F0005, for instance, gets
// the escape before it, as it would otherwise be read as label 5.
XFErrorCode AppendLiterally(XFUnicodeString* out, char32_t code_point) {
  if (NeedsEscape(code_point)) {
    if (const XFErrorCode error = XFUnicodeStringAppendCodePoint(out, settings.escape)) return error;
  }
  return XFUnicodeStringAppendCodePoint(out, code_point);
}

// Gives the text the content that `write` appends to an empty string, if that differs in length.
template <class Write>
XFErrorCode Rewrite(XFUnicodeString* text, Write write) {
  // The text is replaced only after `write` has succeeded, so a failure leaves it as it was.
  // Comparing lengths is enough because escaping only adds units and unescaping only removes them:
  // equal lengths mean that nothing changed. After the swap, the old content is freed with
  // `rewritten`.
  if (!text) return kXFOk;
  const Owned<XFUnicodeString> rewritten{XFUnicodeStringCreateEmpty()};
  if (!rewritten) return kXFOutOfMemory;
  if (const XFErrorCode error = write(rewritten.get())) return error;
  if (rewritten->length != text->length) std::swap(*text, *rewritten);
  return kXFOk;
}

// At a failure the label in question is NO_LABEL and those after it are untouched, so a caller
// that needs a terminated list must fill the array beforehand.
template <class NameAt>
XFErrorCode InternAll(std::span<LABEL_ID> labels, NameAt name_at) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i] = XFFstSymbolToLabel(name_at(i));
    if (labels[i] == NO_LABEL) return XFErrorReport(XFLogLevel::kError, kXFSymbolNamespaceFull);
  }
  return kXFOk;
}

// A label code point is taken as it is, and another character is interned, without its escape. The
// end moves only on success, but then past the escape too.
LABEL_ID ReadPiece(const char16_t* text, const char16_t** end) {
  const Piece piece = PieceAt(text);
  const LABEL_ID label = piece.label != NO_LABEL ? piece.label : XFFstGuarded(NO_LABEL, [&] {
    LABEL_ID id = NO_LABEL;
    if (fsm::label_table) fsm::intern_atomic_label(piece.character, id);
    return id;
  });
  if (label != NO_LABEL) *end = text + piece.units.size();
  return label;
}

}  // namespace

XFErrorCode XFFstInit() {
  if (fsm::default_fst_context) return kXFOk;
  // The throwing hook has to be in place before the library starts, since XFFstGuarded recognises
  // a failure by its exception.
  settings.outer_hook = fsm::set_error_hook(fsm::throwing_error_handler);
  const bool started = XFFstGuarded(false, [] {
    fsm::current_fst_context = fsm::default_fst_context = fsm::make_default_fst_context();
    return fsm::default_fst_context && fsm::init_fst_library();
  });
  if (!started) {
    // Undoes a start that may have got only part of the way, and then gives errors back to the
    // earlier hook.
    fsm::free_default_fst_context();
    fsm::set_error_hook(settings.outer_hook);
    return XFErrorSet(kXFCannotCreateObject, "FST_CONTEXT");
  }
  fsm::set_default_network_readers();
  fsm::set_reading_progress(false);
  return kXFOk;
}

XFErrorCode XFFstTerminate() {
  if (!fsm::default_fst_context) return kXFOk;
  fsm::free_default_fst_context();
  fsm::reclaim_fst_library();
  // Comes last, so the throwing hook stays in force while the library is taken down. The escape
  // code point is not reset.
  fsm::set_error_hook(settings.outer_hook);
  return kXFOk;
}

// Applies to all texts from now on, including those already escaped with the earlier code point.
XFErrorCode XFFstSetEscapeCodePoint(char32_t code_point) {
  settings.escape = code_point;
  return kXFOk;
}

XFErrorCode XFFstAppendLabel(XFUnicodeString* out, LABEL_ID id) {
  // The special labels have long names, and tuples none.
  const std::u16string_view name = IsLabel(id) ? fsm::label_of(id).name : u"";
  // Three cases: a name of one unit is written as itself; a surrogate pair is one character too,
  // but may need an escape; anything else travels as its code point. A label "+Noun" with id 300
  // becomes U+F012C.
  if (name.size() == 1) return Append(out, name);
  if (name.size() == 2 && XFUnicodeIsSurrogatePair(name[0], name[1])) {
    return AppendLiterally(out, XFUnicodeDecodeSurrogates(name[0], name[1]));
  }
  return XFFstAppendLabelCodePoint(out, id);
}

XFErrorCode XFFstAppendLabelCodePoint(XFUnicodeString* out, LABEL_ID id) {
  return XFUnicodeStringAppendCodePoint(out, XFFstMakeLabelCodePoint(id));
}

// EPSILON and OTHER are settled before the id is checked, so they can be written even without a
// label table.
XFErrorCode XFFstAppendLabelText(LABEL_ID id, XFUnicodeString* out) {
  if (id == fsm::EPSILON) return Append(out, u"0");
  if (id == fsm::OTHER) return Append(out, u"?");
  return XFFstAppendLabelName(id, out);
}

XFErrorCode XFFstAppendLabelName(LABEL_ID id, XFUnicodeString* out) {
  if (!IsLabel(id)) return XFErrorSet(kXFInvalidArgument);
  if (id == fsm::BOUNDARY_SYMBOL) return Append(out, u".#.");
  const fsm::LABEL& label = fsm::label_of(id);
  if (!label.is_tuple()) return Append(out, label.name);

  // The exchange gives "<" before the first component and ":" before later ones. Components go
  // back through XFFstAppendLabelText, so a tuple of "a" and EPSILON comes out as <a:0>.
  const char16_t* separator = u"<";
  for (const LABEL_ID component : label.components) {
    if (const XFErrorCode error = Append(out, std::exchange(separator, u":"))) return error;
    if (const XFErrorCode error = XFFstAppendLabelText(component, out)) return error;
  }
  return Append(out, u">");
}

// The ids must be labels of the table, since label_of is called without a check. For c, a, t and
// +Noun, the inner loop stores "cat", and XFFstAppendLabelText then appends the long name, giving
// length 8.
XFErrorCode XFFstLabelsToText(std::span<const LABEL_ID> labels, XFUnicodeString& out) {
  // Most symbols are one character, and are stored into room that has been made for them all.
  XFUnicodeStringClear(&out);
  for (auto label = labels.begin(); label != labels.end();) {
    // Asked for again after each long name, which has used up room and may have moved the buffer;
    // `end` is therefore computed anew as well.
    if (const XFErrorCode error = XFUnicodeStringEnsure(&out, XFCount(out.length + labels.size())))
      return error;
    char16_t* end = out.units + out.length;
    for (; label != labels.end() && fsm::label_of(*label).name.size() == 1; ++label)
      *end++ = fsm::label_of(*label).name[0];
    *end = u'\0';
    // The inner loop wrote past the recorded length, so it must be brought up to date before
    // anything else is appended.
    out.length = XFCount(end - out.units);
    if (label == labels.end()) break;
    if (const XFErrorCode error = XFFstAppendLabelText(*label++, &out)) return error;
  }
  return kXFOk;
}

// An error on one piece discards the whole result, since `out` is released only when all pieces
// have been written.
XFUnicodeString* XFFstLabelStringToText(const XFUnicodeString* text) {
  Owned<XFUnicodeString> out{XFUnicodeStringCreateEmpty()};
  const auto render = [&](const Piece& piece) {
    return piece.label != NO_LABEL ? XFFstAppendLabelText(piece.label, out.get())
                                   : Append(out.get(), piece.character);
  };
  return out && ForEachPiece(text, render) == kXFOk ? out.release() : nullptr;
}

LABEL_ID XFFstSymbolToLabel(const char* name) {
  return XFFstGuarded(NO_LABEL, [&] {
    LABEL_ID id = NO_LABEL;
    if (fsm::label_table) fsm::intern_thin_label(id, XFTextView(name));
    return id;
  });
}

LABEL_ID* XFFstSymbolVectorToLabels(const XFVector* names) {
  const std::span strings = XFVectorElements<const XFString>(names);
  auto* labels = static_cast<LABEL_ID*>(XFCallocArray(strings.size() + 1, sizeof(LABEL_ID)));
  if (!labels) return nullptr;
  // Terminates the list wherever InternAll stops. If the second of three names fails, the array
  // holds one id and then NO_LABEL three times. The error is reported by InternAll, and its return
  // value is not needed here.
  std::fill_n(labels, strings.size() + 1, NO_LABEL);
  InternAll({labels, strings.size()}, [&](std::size_t i) { return strings[i].chars; });
  return labels;
}

// Writes no terminator, unlike XFFstSymbolVectorToLabels; the room need only hold `count` labels.
XFErrorCode XFFstSymbolArrayToLabels(const char* const* names, LABEL_ID* labels, std::uint32_t count) {
  return InternAll({labels, count}, [&](std::size_t i) { return names[i]; });
}

LABEL_ID XFFstReadSymbol(const char16_t* text, const char16_t** end, const fsm::PARSE_TABLE* table) {
  *end = text;
  if (!text || *text == 0) return NO_LABEL;
  // Ends the table search at the terminator and at an escape that is a single unit, so that no
  // long symbol is matched across them. What the table cannot match is left to ReadPiece.
  const auto readable = [](char16_t c) { return c != 0 && fsm::is_thin(c) && c != settings.escape; };
  const LABEL_ID best = table ? fsm::find_longest_symbol(*table, text, readable, *end) : NO_LABEL;
  return best != NO_LABEL ? best : ReadPiece(text, end);
}

namespace {

// Reads the characters of a text, each got from a unit by `character`, as long as each is a symbol of the
// table that begins no longer one, into the room, and returns how many it read.
template <class Unit, class Character>
std::size_t ReadPlain(std::basic_string_view<Unit> text, Character character, const fsm::PARSE_TABLE& table,
                      std::span<LABEL_ID> room) {
  const fsm::NodeVector& root = *table.root;
  // If the escape could be among the characters that index the root, nothing is read here and the
  // slower reading, which knows escapes, takes the whole text. That saves a test on each
  // character.
  const std::size_t most = settings.escape < root.size() ? 0 : std::min(text.size(), room.size());
  std::size_t count = 0;
  for (; count < most; ++count) {
    const char16_t c = character(text[count]);
    // A null node means that the character is no symbol or begins a longer one; either way the
    // choice is left to XFFstReadSymbol.
    const fsm::CH_NODE* node = c != 0 && fsm::is_thin(c) ? fsm::lone_byte_node(root[c]) : nullptr;
    if (!node) break;
    room[count] = node->id;
  }
  return count;
}

// The same, appending to the symbols, and NO_LABEL when that is the whole text.
template <class Unit, class Character>
std::size_t ReadPlain(std::basic_string_view<Unit> text, Character character, const fsm::PARSE_TABLE& table,
                      fsm::LAB_VECTOR& symbols) {
  // Writes straight into the unused slots of the vector and adjusts the length afterwards. When
  // the slots run out before the text does, the count is short and the caller reads on from there.
  // An empty text counts as wholly read, and gets its NO_LABEL.
  const std::span room{symbols.slots.data() + symbols.length, symbols.capacity() - symbols.length};
  const std::size_t count = ReadPlain(text, character, table, room);
  symbols.length += count;
  if (count == text.size()) fsm::lab_vector_push(symbols, NO_LABEL);
  return count;
}

// The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
char16_t CharacterOf(const XFByteCode& code, char byte) { return code[static_cast<unsigned char>(byte)]; }

// What ReadPlain reads of the bytes, each taken through its character, read through the table's symbols of
// the bytes, which tell at once what each character's node would.
std::size_t ReadByteSymbols(std::string_view bytes, const XFByteCode& code, const fsm::PARSE_TABLE& table,
                            fsm::LAB_VECTOR& symbols) {
  const std::array<std::uint32_t, 256>& of = fsm::byte_symbols_of(table, code).symbols;
  LABEL_ID* const room = symbols.slots.data() + symbols.length;
  const std::size_t room_size = symbols.capacity() - symbols.length;
  // The same refusal as in ReadPlain when the escape is a character below 256.
  const std::size_t most = settings.escape < of.size() ? 0 : std::min(bytes.size(), room_size);
  std::size_t count = 0;
  for (; count < most; ++count) {
    const std::uint32_t symbol = of[static_cast<unsigned char>(bytes[count])];
    if (symbol == fsm::kNoByteSymbol) break;
    room[count] = static_cast<LABEL_ID>(symbol);
  }
  symbols.length += count;
  if (count == bytes.size()) fsm::lab_vector_push(symbols, NO_LABEL);
  return count;
}

}  // namespace

const char16_t* XFFstReadPlainSymbols(std::u16string_view text, const fsm::PARSE_TABLE& table,
                                      fsm::LAB_VECTOR& symbols) {
  return text.data() + ReadPlain(text, std::identity(), table, symbols);
}

// A word of bytes whose characters are all plain symbols, as most are, is read without being widened.
const char16_t* XFFstReadInput(const XFFstInput& input, const fsm::PARSE_TABLE& table,
                               fsm::LAB_VECTOR& symbols) {
  if (!input.code) return XFFstReadPlainSymbols(XFUnicodeStringView(input.units), table, symbols);
  const auto character = [&](char byte) { return CharacterOf(*input.code, byte); };
  const std::size_t count =
      fsm::fast_paths_enabled ? ReadByteSymbols(input.bytes, *input.code, table, symbols) : 0;
  // Nothing is left to read, and nothing was widened, so an empty terminated text stands for the
  // rest.
  if (fsm::fast_paths_enabled && count == input.bytes.size()) return u"";
  XFUnicodeString& widened = *input.widened;
  // The whole input is widened, including bytes already read, so that `count` is also the offset
  // into the buffer. With three plain bytes out of five, three symbols are appended and the result
  // points at the fourth character. The result points into the lent buffer, which must last as
  // long as the reading does.
  if (XFUnicodeStringEnsure(&widened, XFCount(input.bytes.size())) != kXFOk) return nullptr;
  *std::ranges::transform(input.bytes, widened.units, character).out = 0;
  widened.length = XFCount(input.bytes.size());
  // With fast paths off no symbol has been read yet, so the reading starts at the first character.
  if (!fsm::fast_paths_enabled) return XFFstReadPlainSymbols(XFUnicodeStringView(&widened), table, symbols);
  return widened.units + count;
}

bool XFFstIsEscapeCodePoint(char32_t code_point) { return code_point == settings.escape; }

bool XFFstIsSingleSymbol(const XFUnicodeString* text, const fsm::PARSE_TABLE* table) {
  if (XFUnicodeStringGetLength(text) < 2 || !fsm::label_table) return false;
  LABEL_ID id = NO_LABEL;
  // Only looks the name up. With a table, the reading below may intern the first character, and
  // also accepts a label code point or an escaped character that fills the text.
  if (!table) return fsm::find_atomic_label(XFUnicodeStringView(text), id) == fsm::LabelResult::ok;
  const char16_t* end = nullptr;
  return XFFstReadSymbol(text->units, &end, table) != NO_LABEL && end == text->units + text->length;
}

XFVector* XFFstSplitAtLabels(const XFUnicodeString* text) {
  Owned<XFVector> parts{XFUnicodeStringVectorCreate()};
  bool in_run = false;
  const auto add = [&](const Piece& piece) {
    const bool ordinary = piece.label == NO_LABEL;
    // The exchange must run for each piece, as it records whether the next one may join the last
    // string. With a label L, "ab" L "c" gives three strings, and two labels in a row stay apart.
    // Escapes are kept, so the parts can be read like the text itself.
    if (std::exchange(in_run, ordinary) && ordinary) {
      return Append(&XFVectorElements<XFUnicodeString>(parts.get()).back(), piece.units);
    }
    return XFUnicodeStringVectorAppendUnits(parts.get(), piece.units.data(), XFCount(piece.units.size()));
  };
  return parts && ForEachPiece(text, add) == kXFOk ? parts.release() : nullptr;
}

XFErrorCode XFFstEscapeText(XFUnicodeString* text) {
  return Rewrite(text, [&](XFUnicodeString* out) {
    for (std::uint32_t at = 0; at < text->length;) {
      if (const XFErrorCode error = AppendLiterally(out, XFUnicodeStringNextCodePoint(text, &at)))
        return error;
    }
    return kXFOk;
  });
}

// Label code points stay as they are. An escaped one loses its escape, and from then on reads as a
// label if that label exists.
XFErrorCode XFFstUnescapeText(XFUnicodeString* text) {
  return Rewrite(text, [&](XFUnicodeString* out) {
    return ForEachPiece(text, [&](const Piece& piece) { return Append(out, piece.character); });
  });
}

int XFFstLabelWidth(LABEL_ID id) {
  if (!IsLabel(id) || id == fsm::EPSILON || id == fsm::OTHER || id == fsm::ALTCHAIN) return 0;
  const std::u16string_view name = fsm::label_of(id).name;
  // A single non-ASCII character counts as 2 when names are UTF-8, however many bytes it takes,
  // which is enough for XFFstHasLongSymbols to call it long. Other widths are in UTF-16 units.
  const bool several_bytes = name.size() == 1 && name[0] > u'\x7F' && fsm::names_are_utf8();
  return several_bytes ? 2 : static_cast<int>(name.size());
}

int XFFstAlphabetWidth(const fsm::ALPHABET* alph, fsm::Side side) {
  if (side < fsm::Side::upper || side > fsm::Side::both) return 0;
  int width = 0;
  fsm::for_each_member(alph, [&](LABEL_ID id) {
    fsm::for_each_side_symbol(id, side,
                              [&](LABEL_ID symbol) { width = std::max(width, XFFstLabelWidth(symbol)); });
  });
  return width;
}

// An id that several networks share is collected once for each of them. The list is owned until
// its conversion succeeds, so it is freed if that fails or throws. The vector must not be null.
fsm::ALPHABET* make_common_label_alph(const fsm::NV* nv) {
  return XFFstGuarded<fsm::ALPHABET*>(nullptr, [&] {
    std::vector<LABEL_ID> labels;
    for (fsm::NETWORK* net : nv->nets) {
      fsm::for_each_member(fsm::BINARY_TO_LABEL(net->labels), [&](LABEL_ID id) { labels.push_back(id); });
    }
    fsm::OwnedAlphabet common(fsm::make_alph_of(labels, fsm::AlphType::label_list));
    return fsm::LABEL_TO_BINARY(common.get()) ? common.release() : nullptr;
  });
}

bool XFFstHasLongSymbols(const fsm::NV* nv, fsm::Side side) {
  const auto has_some = [&](const fsm::NETWORK* net) { return XFFstAlphabetWidth(net->labels, side) > 1; };
  return nv && std::ranges::any_of(nv->nets, has_some);
}

fsm::PARSE_TABLE* XFFstMakeCommonParseTable(const fsm::NV* nv, fsm::Side side) {
  // Null for a null vector, for networks without long symbols and on failure alike. The alphabet
  // is needed only to build the table, and is freed on return.
  const fsm::OwnedAlphabet labels(XFFstHasLongSymbols(nv, side) ? make_common_label_alph(nv) : nullptr);
  if (!labels) return nullptr;
  return XFFstGuarded<fsm::PARSE_TABLE*>(nullptr,
                                         [&] { return fsm::make_parse_table(nullptr, labels.get(), side); });
}

std::size_t XFFstVectorizeNet(fsm::NETWORK* net, int threshold) {
  if (!net) return 0;
  // Negative thresholds other than the default become 0 before the conversion to an unsigned type,
  // where they would turn into huge ones: -1 gives 29, -5 gives 0 and 10 stays 10.
  const std::size_t arcs = threshold == kXFDefaultThreshold ? kUsualThreshold : std::max(threshold, 0);
  return XFFstGuarded<std::size_t>(0, [&] { return fsm::vectorize_net(*net, arcs); });
}
