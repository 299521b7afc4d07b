/*
 * Checks the conversions between UTF-16, Windows-1252 and UTF-8, and then the iconv interface,
 * mostly with input at the edge of what is valid. The Windows-1252 conversion substitutes and
 * reports it, the UTF-8 ones refuse, and iconv stops at the offending place with an error number.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/iconv.h"

namespace platform {
namespace {

using namespace std::string_literals;

TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
  std::string bytes;
  // The counter is an int because an unsigned char would never reach 256.
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  const auto [back, exact] = to_windows_1252(from_windows_1252(bytes));
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(exact);
  EXPECT_EQ(from_windows_1252("\x80\x8E\x92\x9F\xF1"), u"€Ž’Ÿñ");
}

TEST(Windows1252, SubstitutesAreReported) {
  // A letter outside the code page, a control character whose number is the byte of another
  // character, and half a surrogate pair. A z follows the escapes since a b would be read as one
  // more hex digit.
  for (const char16_t* text : {u"ałb", u"a\x92z", u"a\xD800z"}) {
    const auto [bytes, exact] = to_windows_1252(text);
    EXPECT_EQ(bytes[1], '?');
    EXPECT_FALSE(exact);
  }
  EXPECT_TRUE(to_windows_1252(u"?").exact);
}

TEST(Utf8, ConvertsWellFormedTextOnly) {
  EXPECT_EQ(to_utf8(u"añ€😀"), "añ€😀");
  EXPECT_EQ(from_utf8("añ€😀"), u"añ€😀");
  EXPECT_FALSE(to_utf8(u"a\xDC00"));
  // In order: a stray continuation byte, a cut-off sequence, an overlong slash, an encoded
  // surrogate, a value above U+10FFFF, and a byte that UTF-8 does not use.
  for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(from_utf8(bad)) << bad;
  }
}

TEST(Iconv, StopsWithTheErrorNumbersOfIconv) {
  // A sequence that fails stays unconsumed and writes nothing. For a😀 with room for 4 bytes, the a
  // takes 2, the pair would need 4, and so the 4 input bytes of the emoji are left. E9 before z is
  // invalid (EILSEQ), but E9 at the end is merely incomplete (EINVAL).
  const struct {
    const char* to;
    const char* from;
    std::string input;
    std::size_t room;
    std::string output;
    std::size_t input_left;
    int error;
  } cases[] = {
      {"UTF-16LE", "utf-8", "añ😀", 16, "a\0\xF1\0\x3D\xD8\0\xDE"s, 0, 0},
      {"UTF-16LE", "utf-8", "a\xE9z", 16, "a\0"s, 2, EILSEQ},
      {"UTF-16LE", "utf-8", "a\xE9", 16, "a\0"s, 1, EINVAL},
      {"UTF-16LE", "utf-8", "a😀", 4, "a\0"s, 4, E2BIG},
      {"utf-8", "UTF-16LE", "\xAC\x20\x3D\xD8\0\xDE"s, 16, "€😀", 0, 0},
      {"utf-8", "UTF-16LE", "a\0\0\xDEz\0"s, 16, "a", 4, EILSEQ},
      {"utf-8", "UTF-16LE", "a\0\x3D\xD8"s, 16, "a", 2, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Iconv* conversion = iconv_open(c.to, c.from);
    ASSERT_TRUE(conversion);
    char buffer[16];
    const char* input = c.input.data();
    char* output = buffer;
    std::size_t input_left = c.input.size();
    std::size_t room = c.room;
    // errno is looked at only after a failure, because a success need not reset it.
    EXPECT_EQ(iconv(conversion, &input, &input_left, &output, &room) == kIconvFailed ? errno : 0, c.error);
    EXPECT_EQ(std::string(buffer, output), c.output);
    EXPECT_EQ(input_left, c.input_left);
    iconv_close(conversion);
  }
  EXPECT_FALSE(iconv_open("UTF-16LE", "no such code set"));
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace platform
