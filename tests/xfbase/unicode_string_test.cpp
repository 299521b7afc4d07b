/*
 * UTF-16 strings are tested here for growth, surrogate handling, edits that use the string as its
 * own source, search, comparison and storage in a vector. Make builds a string from counted units;
 * Text and Take read one back and check its terminator on the way, so most content checks also
 * guard the closing zero. Several results differ from those of the byte strings, notably for null
 * and for an empty needle.
 */
#include "xfbase/unicode_string.h"

#include "tests/xfbase/layer_test.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;

using UnicodeStrings = test::LayerTest;

// The extra unit in the requested size is for the terminator. The counted append keeps zero units
// inside the text.
Owned<XFUnicodeString> Make(std::u16string_view text) {
  Owned<XFUnicodeString> string{XFUnicodeStringCreate(XFCount(text.size() + 1))};
  XFUnicodeStringAppendUnits(string.get(), text.data(), XFCount(text.size()));
  return string;
}

std::u16string Text(const Owned<XFUnicodeString>& string) {
  EXPECT_EQ(string->units[string->length], 0);
  return std::u16string(XFUnicodeStringView(string.get()));
}

std::u16string Take(XFUnicodeString* string) { return Text(Owned<XFUnicodeString>{string}); }

TEST_F(UnicodeStrings, GrowByFiftyOnlyWhenFull) {
  const Owned<XFUnicodeString> string{XFUnicodeStringCreateEmpty()};
  for (int length = 1; length <= 99; ++length) {
    XFUnicodeStringAppendCodePoint(string.get(), 'a');
    // The terminator needs a unit too: 49 units fill a capacity of 50, and the 50th forces the
    // step to 100, which then lasts up to 99.
    EXPECT_EQ(string->capacity, length < 50 ? 50U : 100U);
  }
  EXPECT_EQ(
      Owned<XFUnicodeString> { XFUnicodeStringCreateCopy(string.get()) } -> capacity, 100U);
  // Removing a prefix refits the buffer: 99 - 96 leaves 3 units plus the terminator.
  XFUnicodeStringRemovePrefix(string.get(), 96);
  EXPECT_EQ(Text(string), u"aaa");
  EXPECT_EQ(string->capacity, 4U);
}

TEST_F(UnicodeStrings, HoldCodePointsAsPairsAndLoneSurrogatesAsTheyAre) {
  // 0x1F600 minus 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00. The lone 0xD83D is
  // followed by 0xFFFF and 0xD800 stands last, so neither can be read back as part of a pair.
  const char32_t code_points[] = {'a', 0x1F600, 0xD83D, 0xFFFF, 0x10000, 0x10FFFF, 0xD800};
  const Owned<XFUnicodeString> string = Make(u"");
  for (const char32_t code_point : code_points) XFUnicodeStringAppendCodePoint(string.get(), code_point);
  // The first value past the Unicode range is refused and leaves the text unchanged.
  EXPECT_EQ(XFUnicodeStringAppendCodePoint(string.get(), 0x110000), kXFInvalidArgument);
  EXPECT_EQ(Text(string), u"a\xD83D\xDE00\xD83D\xFFFF\xD800\xDC00\xDBFF\xDFFF\xD800");

  std::uint32_t position = 0;
  for (const char32_t code_point : code_points)
    EXPECT_EQ(XFUnicodeStringNextCodePoint(string.get(), &position), code_point);
  // At the end the result is 0 and the position stays at the length, so repeated calls do not run
  // past the terminator.
  EXPECT_EQ(XFUnicodeStringNextCodePoint(string.get(), &position), 0U);
  EXPECT_EQ(position, string->length);
}

TEST_F(UnicodeStrings, CanBeTheSourceOfTheirOwnEdits) {
  const Owned<XFUnicodeString> appended = Make(u"abc");
  XFUnicodeStringAppend(appended.get(), appended.get());
  EXPECT_EQ(Text(appended), u"abcabc");

  const Owned<XFUnicodeString> replaced = Make(u"abc");
  // One unit is kept and the old "abc" follows it. Copying forwards in place would overwrite the
  // source while it is being read.
  XFUnicodeStringReplaceTail(replaced.get(), 1, replaced.get());
  EXPECT_EQ(Text(replaced), u"aabc");
  // With four units, position 4 is still valid and means a plain append; 5 is the first one
  // refused.
  EXPECT_EQ(XFUnicodeStringReplaceTail(replaced.get(), 5, nullptr), kXFIndexOutOfBounds);
  EXPECT_THAT(logged, ElementsAre(HasSubstr("Index out of bounds: 5 (0-4)")));
}

TEST_F(UnicodeStrings, AreBuiltFromOtherTexts) {
  const Owned<XFUnicodeString> source = Make(u"aba\0c"s);
  // With no destination the source is copied whole, zero unit included. Appending to an existing
  // string, further down, stops at that zero and adds just "aba".
  EXPECT_EQ(Take(XFUnicodeStringAppend(nullptr, source.get())), u"aba\0c"s);
  EXPECT_EQ(Take(XFUnicodeStringCreatePrefix(source.get(), 2)), u"ab");
  EXPECT_EQ(Take(XFUnicodeStringCreateReplacingUnit(source.get(), 'a', 'x')), u"xbx\0c"s);
  // The last argument becomes the high byte: 0x41 turns into 0x141. Bytes count as unsigned, as
  // 0xE9 gives 0x1E9.
  EXPECT_EQ(Take(XFUnicodeStringCreateWidened("A\xE9", kXFAll, 1)), u"\x141\x1E9");

  const Owned<XFUnicodeString> string = Make(u"");
  XFUnicodeStringAppend(string.get(), source.get());
  XFUnicodeStringAppendFloat(string.get(), nullptr, 1.5F);
  XFUnicodeStringAppendFloat(string.get(), "%100.0f", 2);
  EXPECT_EQ(Text(string), u"aba1.500000" + std::u16string(99, ' ') + u"2");
}

TEST_F(UnicodeStrings, AreSearchedAndCompared) {
  const Owned<XFUnicodeString> string = Make(u"abcab");
  EXPECT_EQ(XFUnicodeStringFindUnit(string.get(), 1, 'a'), 3U);
  EXPECT_EQ(XFUnicodeStringFindUnitReverse(string.get(), kXFAll, 'b'), 4U);
  EXPECT_EQ(XFUnicodeStringFind(string.get(), 1, Make(u"ab").get()), 3U);
  // An empty needle is found at a start inside the text, but not at 5, the length.
  EXPECT_EQ(XFUnicodeStringFind(string.get(), 4, Make(u"").get()), 4U);
  EXPECT_EQ(XFUnicodeStringFind(string.get(), 5, Make(u"").get()), kXFNotFound);

  EXPECT_EQ(XFUnicodeStringCompare(Make(u"ab").get(), string.get()), -1);
  // Units compare as unsigned, so 0xFFFF is above 'a'. A null operand gives 0 here, whereas the
  // byte strings sort null first.
  EXPECT_EQ(XFUnicodeStringCompare(Make(u"\xFFFF").get(), string.get()), 1);
  EXPECT_EQ(XFUnicodeStringCompare(nullptr, string.get()), 0);
}

TEST_F(UnicodeStrings, InAVectorOwnTheirUnits) {
  const Owned<XFVector> vector{XFUnicodeStringVectorCreateWithCapacity(0)};
  // The source string is destroyed at the end of this statement, so the element needs units of its
  // own. A null source gives an empty element whatever its count.
  XFVectorAppend(vector.get(), Make(u"bat").get());
  XFUnicodeStringVectorAppendUnits(vector.get(), u"bi!", 2);
  XFUnicodeStringVectorAppendUnits(vector.get(), nullptr, 5);
  std::vector<std::u16string> texts;
  for (const XFUnicodeString& text : XFVectorElements<XFUnicodeString>(vector.get()))
    texts.emplace_back(text.units);
  EXPECT_THAT(texts, ElementsAre(u"bat", u"bi", u""));
}

}  // namespace
