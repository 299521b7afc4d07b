/*
 * Checks how labels travel inside UTF-16 text. A single character stands for itself, other labels
 * are code points from U+F0000 on, and a literal character from that range follows an escape,
 * U+FFFFF by default. The tests write labels out, read them back with and without a parse table,
 * and escape and split texts. Symbol and Tuple intern the labels that results are compared with,
 * and TableOf builds a table from a list of symbols.
 */
#include "fsm/model/alphabet.h"
#include "tests/xfbase/fst_test.h"
#include "xfbase/memory.h"

namespace {

using fsm::LABEL_ID;
using fsm::NO_LABEL;
using fsm::Side;
using test::NetworkRecord;
using test::Texts;
using testing::ElementsAre;

// As UTF-16 this is a surrogate pair and the closing null.
constexpr char16_t kEscape[] = u"\U000FFFFF";

std::u16string CodePointOf(LABEL_ID id) { return platform::encode_utf16(XFFstMakeLabelCodePoint(id)); }

LABEL_ID Symbol(std::u16string_view name) {
  LABEL_ID id = NO_LABEL;
  fsm::intern_atomic_label(name, id);
  return id;
}

LABEL_ID Tuple(LABEL_ID upper, LABEL_ID lower) {
  LABEL_ID id = NO_LABEL;
  fsm::intern_tuple_label(std::array{upper, lower}, id);
  return id;
}

using OwnedTable = fsm::Owner<fsm::PARSE_TABLE, fsm::free_parse_table>;

class FstUtils : public test::FstTest {
 protected:
  // Each symbol becomes a path of its own, which puts it into the alphabet of the file. The loaded
  // networks are released on return, and the table is used without them.
  OwnedTable TableOf(const std::vector<netwriter::Symbol>& symbols) const {
    test::Paths paths;
    for (const netwriter::Symbol& symbol : symbols) paths.push_back({{symbol, symbol}});
    return OwnedTable(XFFstMakeCommonParseTable(Load(test::NetworkFile(paths))->nv, Side::lower));
  }

  static std::vector<LABEL_ID> ReadAll(const std::u16string& text, const fsm::PARSE_TABLE* table) {
    std::vector<LABEL_ID> labels;
    const char16_t* position = text.c_str();
    // XFFstReadSymbol moves the position past what it read. The check after the loop makes sure
    // that NO_LABEL came at the end of the text and not at an unreadable place before it.
    for (LABEL_ID id; (id = XFFstReadSymbol(position, &position, table)) != NO_LABEL;) labels.push_back(id);
    EXPECT_EQ(position, text.c_str() + text.size());
    return labels;
  }
};

TEST_F(FstUtils, StartingTwiceChangesNothingAndStoppingRestoresTheErrorHook) {
  const LABEL_ID tag = XFFstSymbolToLabel("+Tag");
  // The layer already runs here. The label made before the second start must keep its id and name.
  EXPECT_EQ(XFFstInit(), kXFOk);
  EXPECT_EQ(fsm::label_of(tag).name, u"+Tag");

  XFTerminate();
  EXPECT_EQ(XFFstTerminate(), kXFOk);
  // set_error_hook returns the hook that was set before, so null shows that stopping took the
  // layer's own hook away.
  EXPECT_EQ(fsm::set_error_hook(nullptr), nullptr);
  EXPECT_EQ(fsm::current_fst_context, nullptr);
  EXPECT_EQ(XFFstSymbolToLabel("+Tag"), NO_LABEL);
}

TEST_F(FstUtils, LabelsTravelAsCharactersOrCodePointsAndAreWrittenOut) {
  const LABEL_ID tag = Symbol(u"+N");
  const LABEL_ID tuple = Tuple(Symbol(u"a"), fsm::EPSILON);
  // Epsilon travels as U+F0000, the surrogates DB80 DC00, and OTHER as U+F0001. The character
  // U+F0001 would be taken for OTHER, so it gets the escape in front of it. Each case is written,
  // turned into text and read back to the same id.
  const struct {
    LABEL_ID id;
    std::u16string travelling;
    std::u16string written;
  } cases[] = {{fsm::EPSILON, u"\xDB80\xDC00", u"0"},
               {fsm::OTHER, u"\U000F0001", u"?"},
               {fsm::BOUNDARY_SYMBOL, CodePointOf(fsm::BOUNDARY_SYMBOL), u".#."},
               {Symbol(u"a"), u"a", u"a"},
               {Symbol(u"€"), u"€", u"€"},
               {Symbol(u"\U0001F600"), u"\U0001F600", u"\U0001F600"},
               {Symbol(u"\U000F0001"), u"\U000FFFFF\U000F0001", u"\U000F0001"},
               {tag, CodePointOf(tag), u"+N"},
               {tuple, CodePointOf(tuple), u"<a:0>"}};
  std::vector<LABEL_ID> all;
  std::u16string all_written;
  for (const auto& [id, travelling, written] : cases) {
    const Owned<XFUnicodeString> text = Units(u"");
    XFFstAppendLabel(text.get(), id);
    EXPECT_EQ(XFUnicodeStringView(text.get()), travelling) << id;
    EXPECT_EQ(XFUnicodeStringView(Owned<XFUnicodeString>{XFFstLabelStringToText(text.get())}.get()), written);
    EXPECT_THAT(ReadAll(travelling, nullptr), ElementsAre(id));
    // Twenty copies of each of the nine labels make one long list of 180, converted in a single
    // call below.
    all.insert(all.end(), 20, id);
    for (int i = 0; i < 20; ++i) all_written += written;
  }

  // The old content must be replaced, not added to.
  const Owned<XFUnicodeString> text = Units(u"stale");
  EXPECT_EQ(XFFstLabelsToText(all, *text), kXFOk);
  EXPECT_EQ(text->units, all_written);
}

TEST_F(FstUtils, TheLongestSymbolIsReadAndNoCharacterIsDropped) {
  const OwnedTable table = TableOf({u"ab", u"abc", u"xyz", u"éé"});
  // In "abac" the reader gets as far as "ab", finds no "aba" and goes on with "a". In "xy" it has
  // begun "xyz" and must give back both characters one by one. An escape before an ordinary
  // character is dropped, but one at the very end is read as a symbol itself.
  const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
      {u"", {}},
      {u"abcd", {u"abc", u"d"}},
      {u"abac", {u"ab", u"a", u"c"}},
      {u"xy\u017Axy", {u"x", u"y", u"\u017A", u"x", u"y"}},  // The low byte of U+017A is z.
      {u"ééé€", {u"éé", u"é", u"€"}},
      {u"xy" + CodePointOf(Symbol(u"+N")) + u"z", {u"x", u"y", u"+N", u"z"}},
      {u"a\U000FFFFFb", {u"a", u"b"}},
      {u"\U000FFFFF\U000F0005", {u"\U000F0005"}},
      {u"a\U000FFFFF", {u"a", kEscape}},
      {u"\U000FFFF0", {u"\U000FFFF0"}},  // No such label.
      {u"\xD800z", {u"\xD800", u"z"}}};
  for (const auto& [text, names] : cases) {
    std::vector<std::u16string> read;
    for (const LABEL_ID id : ReadAll(text, table.get())) read.emplace_back(fsm::label_of(id).name);
    EXPECT_EQ(read, names);
  }

  // With "b" as the escape, "abc" no longer matches the table: "a" is read alone, and "b" vanishes
  // as the escape of "c".
  XFFstSetEscapeCodePoint('b');
  EXPECT_THAT(ReadAll(u"abc", table.get()), ElementsAre(Symbol(u"a"), Symbol(u"c")));
}

TEST_F(FstUtils, TextsAreEscapedAndSplit) {
  // The text holds a character from the label range and the escape itself. Both need an escape in
  // front, or unescaping could not give the same text back.
  const std::u16string plain = u"a\U000F0001\U000FFFFFb";
  const Owned<XFUnicodeString> text = Units(plain);
  XFFstEscapeText(text.get());
  EXPECT_EQ(XFUnicodeStringView(text.get()), u"a\U000FFFFF\U000F0001\U000FFFFF\U000FFFFFb");
  XFFstUnescapeText(text.get());
  EXPECT_EQ(XFUnicodeStringView(text.get()), plain);

  // Labels become pieces of their own under their names. The escaped U+F0001 is a character, so it
  // stays within "c...d" and does not split it.
  EXPECT_THAT(Read(XFFstSplitAtLabels(Units(u"ab\U000F0001\U000F0000c\U000FFFFF\U000F0001d").get())),
              ElementsAre("ab", "?", "0", "c\U000F0001d"));
  EXPECT_EQ(Read(XFFstSplitAtLabels(nullptr)), Texts{});
  EXPECT_EQ(XFFstEscapeText(nullptr), kXFOk);
}

TEST_F(FstUtils, SingleSymbolsAreRecognisedWithAndWithoutATable) {
  const OwnedTable table = TableOf({u"ab"});
  // "cd" is interned but not in the table, so it counts only when no table is given. "abab" is two
  // symbols, and the lone character "a" does not count in either case.
  Symbol(u"cd");
  const std::tuple<const char16_t*, bool, bool> cases[] = {
      {u"ab", true, true}, {u"cd", false, true}, {u"abab", false, false}, {u"a", false, false}};
  for (const auto& [text, in_table, known] : cases) {
    EXPECT_EQ(XFFstIsSingleSymbol(Units(text).get(), table.get()), in_table);
    EXPECT_EQ(XFFstIsSingleSymbol(Units(text).get(), nullptr), known);
  }
}

TEST_F(FstUtils, NamesBecomeLabels) {
  const std::unique_ptr<LABEL_ID[], decltype(&XFFree)> labels(
      XFFstSymbolVectorToLabels(Names({"+N", "", "\xE9"}).get()), XFFree);
  // The byte E9 is read as é and the empty name as epsilon. NO_LABEL closes the array, so three
  // names take four places.
  EXPECT_THAT(std::vector(&labels[0], &labels[4]),
              ElementsAre(Symbol(u"+N"), fsm::EPSILON, Symbol(u"é"), NO_LABEL));

  XFFstTerminate();
  const char* const names[] = {"a", "b"};
  LABEL_ID refused[] = {7, 7};
  EXPECT_EQ(XFFstSymbolArrayToLabels(names, refused, 2), kXFSymbolNamespaceFull);
  // The array is filled up to the name that fails, which gets NO_LABEL; places after it keep their
  // old value.
  EXPECT_THAT(refused, ElementsAre(NO_LABEL, 7));
}

TEST_F(FstUtils, ACommonTableIsMadeOnlyForASideWithLongSymbols) {
  const Owned<XFFstVector> nets = Load(netwriter::File(
      {NetworkRecord({netwriter::Same(u"aé")}), NetworkRecord({{{u"a", u"a"}, {u"+Noun", u""}}})}));
  const fsm::OwnedAlphabet labels(make_common_label_alph(nets->nv));
  // The width is the length of the longest symbol on that side: 5 for "+Noun" above, 1 for single
  // characters below, and the larger of the two for both.
  EXPECT_EQ(XFFstAlphabetWidth(labels.get(), Side::upper), 5);
  EXPECT_EQ(XFFstAlphabetWidth(labels.get(), Side::lower), 1);
  EXPECT_EQ(XFFstAlphabetWidth(labels.get(), Side::both), 5);

  // A null table is a valid answer: it means that reading character by character is enough for
  // this side.
  EXPECT_EQ(XFFstMakeCommonParseTable(nets->nv, Side::lower), nullptr);
  const OwnedTable table(XFFstMakeCommonParseTable(nets->nv, Side::upper));
  EXPECT_THAT(ReadAll(u"é+Noun", table.get()), ElementsAre(Symbol(u"é"), Symbol(u"+Noun")));
}

}  // namespace
