/*
 * Text is converted between code sets and UTF-16 here, through one-call helpers, through the
 * default converters and through the converter's own steps. FromBytes and ToBytes cover the
 * one-call route and show a null result as "(null)", which keeps it apart from an empty text. The
 * later tests drive a converter directly to show what it keeps between chunks and after a failed
 * write. The defaults outlive a single call, so the test that sets them also unsets them.
 */
#include "xfbase/unicode_converter.h"

#include "tests/support/files.h"
#include "tests/xfbase/layer_test.h"

namespace {

using testing::ElementsAre;
using testing::StartsWith;

using Converters = test::LayerTest;

// Nothing is copied: the result points into the caller's text, which must outlive it. The
// const_cast makes it fit as a read-only source; it must not be edited or given to an Owned.
XFUnicodeString Borrow(const std::u16string& text) {
  return {const_cast<char16_t*>(text.data()), 0, XFCount(text.size())};
}

// A null code set selects the default converter. The bytes go in as a C string, so they end at the
// first zero byte.
std::u16string FromBytes(const std::string& bytes, const char* code_set = "utf-8") {
  const Owned<XFUnicodeString> string{XFUnicodeStringCreateFromBytes(bytes.c_str(), code_set)};
  return string ? string->units : u"(null)";
}

std::string ToBytes(const std::u16string& text, const char* code_set = "utf-8") {
  const XFUnicodeString string = Borrow(text);
  const Owned<XFString> bytes{XFUnicodeStringToXFString(&string, code_set)};
  return bytes ? bytes->chars : "(null)";
}

TEST_F(Converters, DropOnlyWhatIsIllFormed) {
  // 0xE9 announces a three-byte sequence in UTF-8, but "z" cannot continue one, so just the 0xE9
  // goes and the "z" stays. A sequence cut off by the end of the text is dropped as a whole.
  const std::pair<const char*, const char16_t*> cases[] = {{"", u""},         {"añ€😀", u"añ€😀"},
                                                           {"a\xE9z", u"az"}, {"\xE9z", u"z"},
                                                           {"a\xE9", u"a"},   {"a\xF0\x9F\x98", u"a"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FromBytes(bytes), text) << bytes;
  // Lone surrogates are dropped in the three places they can occur: a low one first, a high one
  // before an ordinary unit, and a high one at the end. None of this counts as an error.
  EXPECT_EQ(ToBytes(u"\xDC00ñ\xD800€\xD800"), "ñ€");
  EXPECT_EQ(XFErrorGetCode(), kXFOk);

  XFLogSetLevelByName("info");
  // There are two faults but one message: EINVAL is what iconv reports for a sequence left
  // incomplete at the end of the input, here the final 0xE9.
  FromBytes("\xE9z\xE9");
  EXPECT_THAT(logged, ElementsAre("[INFO] Error while converting input string: EINVAL "));
}

TEST_F(Converters, ConvertTextsLongerThanTheirBuffer) {
  std::string bytes;
  std::u16string text;
  // One round is 7 bytes of UTF-8 or 3 units of UTF-16. Neither 7 nor 6 bytes divides a chunk of
  // 1000, so chunk edges fall inside characters.
  for (int i = 0; i < 1500; ++i) {
    bytes += "€😀";
    text += u"€😀";
  }
  EXPECT_EQ(FromBytes(bytes), text);
  EXPECT_EQ(ToBytes(text), bytes);

  const platform::File file = test::StreamOf();
  const XFUnicodeString string = Borrow(text);
  EXPECT_EQ(XFUnicodeStringWriteToFile(&string, "utf-8", file.get()), kXFOk);
  EXPECT_EQ(test::ContentOf(file.get()), bytes);
}

TEST_F(Converters, AnUnknownCodeSetConvertsNothing) {
  // The two directions fail differently: towards Unicode the result is an empty string, from
  // Unicode it is null.
  EXPECT_EQ(FromBytes("a", "klingon"), u"");
  EXPECT_THAT(XFErrorGetTrace(),
              StartsWith("Cannot create object \"XFUnicodeConverter\" \n-> [ERROR] Cannot open "
                         "codeset converter from \"klingon\" to \"UTF-16LE\": "));
  EXPECT_EQ(ToBytes(u"a", "klingon"), "(null)");
  const Owned<XFUnicodeString> string{XFUnicodeStringCreateEmpty()};
  // The return value stays kXFOk although nothing could be converted; the failure shows in the
  // recorded error code.
  EXPECT_EQ(XFUnicodeStringAppendBytes(string.get(), "a", "klingon"), kXFOk);
  EXPECT_EQ(XFErrorGetCode(), kXFCannotCreateObject);
  EXPECT_EQ(XFUnicodeStringWriteToFile(nullptr, "klingon", stdout), kXFCannotOpenConverter);
  EXPECT_FALSE(XFUnicodeConverterCreate(nullptr, nullptr));
}

TEST_F(Converters, TheDefaultsServeAgainAndAgainUntilUnset) {
  ASSERT_EQ(XFUnicodeStringSetDefaultToUnicodeConverter("utf-8"), kXFOk);
  ASSERT_EQ(XFUnicodeStringSetDefaultFromUnicodeConverter("utf-8"), kXFOk);
  // Two texts go through the same pair of defaults, so a converter must be ready for a new text
  // after each use.
  for (const char* text : {"iruña", "donostia"}) EXPECT_EQ(ToBytes(FromBytes(text, nullptr), nullptr), text);

  XFUnicodeStringSetDefaultToUnicodeConverter(nullptr);
  XFUnicodeStringSetDefaultFromUnicodeConverter(nullptr);
  EXPECT_EQ(FromBytes("a", nullptr), u"");
  EXPECT_EQ(XFErrorGetCode(), kXFNoToUnicodeConverter);
  const Owned<XFUnicodeString> string{XFUnicodeStringCreateEmpty()};
  // Without this the code left by FromBytes above would satisfy the check on the append as well.
  XFErrorClear();
  EXPECT_EQ(XFUnicodeStringAppendBytes(string.get(), "a", nullptr), kXFOk);
  EXPECT_EQ(XFErrorGetCode(), kXFNoToUnicodeConverter);
  EXPECT_EQ(ToBytes(u"a", nullptr), "(null)");
  EXPECT_EQ(XFErrorGetCode(), kXFNoFromUnicodeConverter);
}

#ifndef _WIN32  // None of the code sets there has shift states.
// The bits of U+00F1 encode as "APE" after the opening "+". The closing "-" appears when the
// converter is brought back to its initial state, so it is missing if the text ends without that
// step.
TEST_F(Converters, EndATextInTheInitialShiftState) { EXPECT_EQ(ToBytes(u"ñ", "UTF-7"), "+APE-"); }
#endif

TEST_F(Converters, AFailedWriteEndsTheTextButNotTheConverter) {
  const test::TempFolder folder;
  const platform::File read_only = platform::open_for_reading(folder.Write("f", "").u16string());
  const Owned<XFUnicodeConverter> converter{XFUnicodeConverterCreateFromUnicode("utf-8")};
  // The first 1000 characters are converted before the sink fails, and they count as used, so the
  // warning speaks of the remaining 200.
  const std::u16string text(1200, 'a');
  const XFUnicodeString source = Borrow(text);
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      XFUnicodeConverterFromUnicode(converter.get(), &source, XFUnicodeConverterSinkFile, read_only.get()),
      kXFCannotWriteFile);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING: couldn't convert the last 200 character of the string\n");

  const Owned<XFString> bytes{XFStringCreateEmpty()};
  EXPECT_EQ(XFUnicodeConverterToUnicode(converter.get(), nullptr, bytes.get()), kXFInvalidArgument);
  // The same converter starts afresh: 1200 bytes means that nothing of the failed text was left in
  // it or skipped.
  EXPECT_EQ(XFUnicodeConverterFromUnicodeToString(converter.get(), &source, bytes.get()), kXFOk);
  EXPECT_EQ(bytes->length, 1200U);
}

TEST_F(Converters, ASequenceCutByAChunkWaitsForTheNext) {
  const platform::File file = test::StreamOf(std::string(999, 'a') + "ñ");
  const Owned<XFUnicodeConverter> converter{XFUnicodeConverterCreateToUnicode("utf-8")};
  XFString& pending = converter->pending_bytes;
  std::vector<std::uint32_t> steps;
  // The file has 1001 bytes and the first chunk ends between the two bytes of "ñ". The first step
  // uses 999 bytes and produces 1998, two for each UTF-16 unit; the second uses the 2 bytes of "ñ"
  // and produces 2. As at_end is tested before reading, the chunk that reaches the end is still
  // converted.
  while (!converter->at_end) {
    ASSERT_EQ(XFUnicodeConverterSourceFile(file.get(), pending, converter->at_end), kXFOk);
    const char* input = pending.chars;
    std::size_t left = pending.length;
    std::uint32_t consumed = 0, produced = 0;
    ASSERT_EQ(XFUnicodeConverterStep(*converter, input, left, consumed, produced), kXFOk);
    // Drops just the consumed bytes. The half sequence stays at the front, where the next chunk
    // must be appended to it.
    XFStringAssign(&pending, &pending, consumed, kXFAll);
    steps.insert(steps.end(), {consumed, produced});
  }
  EXPECT_THAT(steps, ElementsAre(999, 1998, 2, 2));
}

}  // namespace
