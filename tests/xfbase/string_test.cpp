/*
 * These tests pin down how the byte-string functions behave at their edges: growth, edits from a
 * range or from the string itself, comparison, search, formatted text, stream reading and writing,
 * number parsing and escapes. Make builds an owned string from counted bytes, and Take turns a
 * returned raw pointer into a std::string and releases it. Tables of cases give the expected
 * results, while error codes and the logged messages are checked after the call that should set
 * them.
 */
#include "xfbase/string.h"

#include "tests/support/files.h"
#include "tests/xfbase/layer_test.h"
#include "xfbase/string_escape.h"
#include "xfbase/string_io.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;

using Strings = test::LayerTest;

// The count is passed along with the pointer, so zero bytes inside the text survive. The
// line-reading and escaping tests rely on this.
Owned<XFString> Make(std::string_view text) {
  return Owned<XFString>{XFStringCreateFromChars(text.data(), XFCount(text.size()))};
}

// Takes over the pointer it is given. The std::string copy is complete before the temporary owner
// goes at the end of the expression, so callers must not use the pointer again.
std::string Take(XFString* string) { return std::string(XFStringView(Owned<XFString>{string}.get())); }

TEST_F(Strings, GrowInStepsButEditsFitExactly) {
  // A hint leaves room for the terminator and then moves to the next multiple of 50 above that: 48
  // needs 49 and gets 50, but 49 needs 50 and already gets 100.
  for (const auto& [hint, capacity] : {std::pair{0U, 50U}, {48, 50}, {49, 100}, {99, 150}}) {
    EXPECT_EQ(
        Owned<XFString> { XFStringCreate(hint) } -> capacity, capacity)
        << hint;
  }
  const Owned<XFString> string{XFStringCreateEmpty()};
  const std::string text(70, 'a');
  XFStringAppendCString(string.get(), text.c_str(), kXFAll);
  // An append that outgrows the buffer allocates just the text and its terminator, 70 + 1, without
  // rounding to a step.
  EXPECT_EQ(string->capacity, 71U);

  XFStringReserve(string.get(), 0);
  EXPECT_EQ(string->capacity, 100U) << "reserving less than the text must not cut it";
  EXPECT_EQ(string->chars, text);
}

TEST_F(Strings, ReplaceARangeThatIsCutToTheText) {
  // Out-of-range values are cut, not refused. Position 9 lies past "hello", so the source is
  // appended; source offset 7 lies past "EYE", so nothing is inserted and the "h" is just removed.
  // The count kXFAll - 1 shows that large counts other than kXFAll itself are cut too.
  const struct {
    std::uint32_t position, count, source_offset, source_count;
    const char* result;
  } cases[] = {{1, 2, 0, 2, "hEYlo"},
               {9, 3, 0, kXFAll, "helloEYE"},
               {2, kXFAll, 1, kXFAll, "heYE"},
               {4, kXFAll - 1, 2, 1, "hellE"},
               {0, 1, 7, kXFAll, "ello"}};
  for (const auto& c : cases) {
    const Owned<XFString> string = Make("hello");
    EXPECT_EQ(XFStringReplace(string.get(), c.position, c.count, "EYE", c.source_offset, c.source_count),
              string.get());
    EXPECT_STREQ(string->chars, c.result);
  }

  const Owned<XFString> string = Make("hello");
  EXPECT_EQ(Take(XFStringSubstring(string.get(), 3, 10)), "lo");
  // Here the string is its own source. The append gives "hellohello", and four characters from
  // index 3 of that are "lohe", so neither call may overwrite or free the source before it has
  // been read.
  XFStringAppend(string.get(), string.get(), 99);
  XFStringAssign(string.get(), string.get(), 3, 4);
  EXPECT_STREQ(string->chars, "lohe");
}

TEST_F(Strings, CompareAndHash) {
  const Owned<XFString> abc = Make("abc");
  // Bytes compare as unsigned: 0xE9 is above 'c' (0x63). As signed chars it would be negative and
  // the result would flip to 1.
  EXPECT_EQ(XFStringCompare(abc.get(), Make("ab\xE9").get()), -1);
  // Null sorts before an empty string, and two nulls are equal.
  EXPECT_EQ(XFStringCompare(nullptr, Make("").get()), -1);
  EXPECT_EQ(XFStringCompare(nullptr, nullptr), 0);
  EXPECT_EQ(XFStringCompareCString(abc.get(), "a"), 1);
  // With a count the shorter C string acts as a prefix, so "ab" matches "abc" even with kXFAll,
  // whereas the uncounted comparison above tells "abc" from "a".
  EXPECT_EQ(XFStringCompareCStringN(abc.get(), "ab", kXFAll), 0);
  EXPECT_EQ(XFStringCompareCStringN(abc.get(), nullptr, kXFAll), 1);
  EXPECT_EQ(XFStringCompareN(abc.get(), Make("abz").get(), 2), 0);

  // The values fit a hash that shifts by four bits and adds each byte: 0x61, then 0x610 + 0x62 =
  // 0x672, then 0x6720 + 0x63 = 0x6783.
  EXPECT_EQ(XFStringHash(abc.get()), 0x6783U);
  // This value fits a byte widened with its sign: 0xFFFFFFE9 with its top four bits folded down
  // and cleared gives 0x0FFFFF19. An unsigned byte would give 0xE9, so the hash differs from the
  // comparison in how it sees bytes.
  EXPECT_EQ(XFStringHash(Make("\xE9").get()), 0x0FFFFF19U);
}

TEST_F(Strings, AreSearchedInBothDirections) {
  const struct {
    std::uint32_t start;
    const char* needle;
    // A backward match must end at or before the start, not merely begin there. From 2, "bc" at 1
    // to 2 is found; from 1 it is not, because it would reach index 2. An empty needle is found in
    // neither direction.
    std::uint32_t forward, backward;
  } cases[] = {{2, "bc", 4, 1}, {1, "bc", 1, kXFNotFound},         {kXFAll, "bc", kXFNotFound, 4},
               {3, "a", 3, 3},  {3, "", kXFNotFound, kXFNotFound}, {0, "abcabca", kXFNotFound, kXFNotFound}};
  const Owned<XFString> string = Make("abcabc");
  for (const auto& [start, needle, forward, backward] : cases) {
    EXPECT_EQ(XFStringFindCString(string.get(), start, needle, kXFAll), forward) << start << needle;
    EXPECT_EQ(XFStringFindReverse(string.get(), start, Make(needle).get()), backward) << start << needle;
  }
  // Searching for the zero character finds the terminator, at the index equal to the length.
  EXPECT_EQ(XFStringFindChar(string.get(), 0, '\0'), 6U);
  EXPECT_EQ(XFStringFindCharReverse(Make("").get(), 0, 'a'), kXFNotFound);
}

TEST_F(Strings, MeasureTheirLines) {
  const Owned<XFString> string = Make("x\nab\tc\nlast");
  EXPECT_EQ(XFStringCountLines(string.get()), 2U);
  EXPECT_EQ(XFStringGetLineLength(string.get(), 2), 4U);
  EXPECT_EQ(XFStringGetLineLength(string.get(), 3), 0U);
  // A tab moves to the next stop. With 0 the stops are eight apart, so "ab" reaches 8 and "c"
  // makes 9; with 2 the tab goes from 2 to 4 and "c" makes 5.
  EXPECT_EQ(XFStringGetMaxLineWidth(string.get(), 0), 9U);
  EXPECT_EQ(XFStringGetMaxLineWidth(string.get(), 2), 5U);
}

TEST_F(Strings, TakeWhatFitsOfAFormattedText) {
  const Owned<XFString> string = Make("a");
  // The string's own characters are an argument, so formatting must finish before the old text is
  // replaced.
  XFStringPrintf(string.get(), "%s%d", string->chars, 1);
  EXPECT_STREQ(string->chars, "a1");
  XFStringAppendPrintf(string.get(), "%1023d", 0);
  EXPECT_EQ(XFErrorGetCode(), kXFOk);
  // One formatted piece holds at most 1023 characters. The 1024 wide number is logged and cut to
  // 1023, which gives the 2 + 2 * 1023 below.
  XFStringAppendPrintf(string.get(), "%1024d", 0);
  EXPECT_THAT(logged, ElementsAre(HasSubstr("must be greater than 1024 bytes")));
  EXPECT_EQ(string->length, 2 + 2 * 1023U);
}

TEST_F(Strings, AreReadLineByLine) {
  const std::string lines[] = {std::string(2000, 'x'), "", "a\0b\r"s, "no line feed"};
  const platform::File file = test::StreamOf(lines[0] + "\n\n" + lines[2] + "\n" + lines[3]);
  // Reading appends after the ">" already there and drops the line feed, but keeps a zero byte and
  // a carriage return. The last line counts even without a line feed; a further call then returns
  // false.
  for (const std::string& line : lines) {
    const Owned<XFString> string = Make(">");
    ASSERT_TRUE(XFStringReadLine(string.get(), file.get()));
    EXPECT_EQ(XFStringView(string.get()), ">" + line);
  }
  EXPECT_FALSE(XFStringReadLine(Make("").get(), file.get()));
}

TEST_F(Strings, AreWrittenAndReadWhole) {
  const std::string text(300, 'w');
  const platform::File file = test::StreamOf();
  EXPECT_EQ(XFStringWriteFile(Make(text).get(), file.get(), "f"), kXFOk);
  std::rewind(file.get());
  const Owned<XFString> string = Make("old");
  EXPECT_EQ(XFStringReadFile(file.get(), string.get(), "f"), 300U);
  EXPECT_EQ(string->chars, text);

  std::rewind(file.get());
  // The read asks for 10 bytes but is limited to the 3 that "old" holds.
  EXPECT_EQ(XFStringReadBytes(Make("old").get(), 10, file.get()), 3U);
  // Starting three bytes into the stream, the whole-file read fails instead of returning the
  // remaining 297 bytes, and it empties the string.
  EXPECT_EQ(XFStringReadFile(file.get(), string.get(), "f"), 0U);
  EXPECT_EQ(XFErrorGetCode(), kXFCannotReadFile);
  EXPECT_STREQ(string->chars, "");

  const test::TempFolder folder;
  const platform::File read_only = platform::open_for_reading(folder.Write("f", "").u16string());
  EXPECT_EQ(XFStringWriteBytes(Make("a").get(), read_only.get(), 5, "f"), kXFCannotOpenForWriting);
}

TEST_F(Strings, ReportTheRestOfANumberOnlyWhenAsked) {
  const Owned<XFString> string = Make("12ab");
  const char* rest = nullptr;
  EXPECT_EQ(XFStringToULong(string.get(), 16, &rest), 0x12ABU);
  // Without a place for the rest, trailing text is ignored and no error is set. With one, the same
  // 12 is returned but the error is recorded, so the code has to be checked between the two calls.
  EXPECT_EQ(XFStringToLong(string.get(), 10, nullptr), 12);
  EXPECT_EQ(XFErrorGetCode(), kXFOk);
  EXPECT_EQ(XFStringToLong(string.get(), 10, &rest), 12);
  EXPECT_STREQ(rest, "ab");
  EXPECT_STREQ(XFErrorGetMessage(), "[ERROR] Invalid integer \"12ab\" at \"ab\"  ");
}

TEST_F(Strings, EveryByteSurvivesEscaping) {
  // Control bytes are escaped, 0x85 among them, while 0xE9 passes unchanged.
  EXPECT_EQ(Take(XFStringEscape(Make("\tA\x85\xE9\\").get())), "\\tA\\x85\xE9\\\\");
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  EXPECT_EQ(Take(XFStringUnescape(Make(Take(XFStringEscape(Make(bytes).get()))).get())), bytes);
}

TEST_F(Strings, AMalformedEscapeLosesOnlyItsBackslash) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(\1011)", "A1"}, {R"(\u0141)", "A"}, {R"(\19x)", "19x"}, {R"(\x\n)", R"(x\n)"}, {R"(\x-1)", "x-1"},
      {R"(\q)", "q"},     {R"(\10)", "10"},   {R"(\u)", "u"},     {R"(a\)", R"(a\)"}};
  for (const auto& [text, result] : cases)
    EXPECT_EQ(Take(XFStringUnescapeChars(text, kXFAll)), result) << text;
}

TEST_F(Strings, ANamedValueIsTakenOutOfItsArray) {
  // The array holds name and value pairs. The "b" at index 1 is the value of "a", so the search
  // must step by two and match index 2. Its value is unescaped to "A", the pair is removed and the
  // count falls from 7 to 5. "odd" has no value and yields null.
  const char* texts[] = {"a", "b", "b", "\\x41", "c", "3", "odd"};
  int count = 7;
  EXPECT_FALSE(XFStringTakeNamedValue(&count, texts, "odd"));
  EXPECT_EQ(Take(XFStringTakeNamedValue(&count, texts, "b")), "A");
  EXPECT_THAT(std::vector<std::string>(texts, texts + count), ElementsAre("a", "b", "c", "3", "odd"));
}

}  // namespace
