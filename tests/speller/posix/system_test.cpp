/*
 * Checks how the library asks its question on a terminal and how it copes with files that cannot
 * grow. Dictionaries are opened in the test process, and the calls that may ask run in a forked
 * child that inherits the session. Changes to the terminal or to resource limits therefore end
 * with the child, while what it writes to the files stays visible to both.
 */
#include <sys/resource.h>

#include "tests/speller/posix/terminal.h"
#include "tests/speller/speller_test.h"

namespace test {
namespace {

using PosixHost = SpellerTest;

TEST_F(PosixHost, ThePromptAsksUntilItGetsAnAnswerOrTheInputEnds) {
  const LexiconHandle user = OpenFile("user.dic", "");
  WithUser([&] {
    // \x04 is the terminal's end-of-input key. The call for utzi still returns SPELLER_OK, but the
    // file gets no line for it, and the next word is asked about as usual.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"8\nx\n-1\n2x\n99999999999999999999\n 3 \n", u"Jon"}, {"\x04", u"utzi"}, {"2\n1\n", u"café"}};
    for (const auto& [keys, word] : cases) {
      EXPECT_EQ(Typing(keys, [&] { return Add(user, word); }).error, SPELLER_OK) << keys;
    }
    EXPECT_EQ(BytesOf("user.dic"), "Jon|{mota:2}\r\ncaf\xE9|{mota:7}\r\n");
  });
}

TEST_F(PosixHost, AWordCannotSendCommandsToTheTerminal) {
  const LexiconHandle user = OpenFile("user.dic", Utf16File(u""));
  WithUser([&] {
    // ESC and U+009B can each start a terminal control sequence, and the lone surrogate has no
    // valid UTF-8 form. The text searched is all that reached the screen.
    const Outcome outcome = Answering(kCancel, [&] { return Add(user, u"a\x1B[2J\x9B\xD800"); });
    EXPECT_EQ(outcome.question.value().texts.find_first_of(u"\x1B\x9B"), std::u16string::npos);
  });
}

TEST_F(PosixHost, WithoutATerminalNobodyCanBeAsked) {
  const LexiconHandle user = OpenFile("user.dic", "");
  WithoutTerminal([&] { EXPECT_EQ(Add(user, u"lur"), SPELLER_ERR_NO_DIALOG); });
  EXPECT_EQ(BytesOf("user.dic"), "");
}

TEST_F(PosixHost, AWriteThatFailsHalfWayChangesNothing) {
  const std::string before = "#a long header\r\nlur|{mota:3}\r\nzur|{mota:3}";
  const LexiconHandle user = OpenFile("user.dic", before);
  WithUser([&] {
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // Only the soft limit on file size is lowered, so it can be raised again, and that happens
    // before the result is checked.
    const auto with_room_for = [&](rlim_t bytes, const std::function<SpellerError()>& call) {
      const rlimit limit{bytes, usual.rlim_max};
      setrlimit(RLIMIT_FSIZE, &limit);
      const SpellerError error = Answering(kNoun, call).error;
      setrlimit(RLIMIT_FSIZE, &usual);
      return error;
    };
    // The old content and four more bytes fit, which is less than the entry for ur needs, so the
    // write stops after the file has begun to grow.
    EXPECT_EQ(with_room_for(before.size() + 4, [&] { return Add(user, u"ur"); }), SPELLER_ERR_INVALID_ENTRY);
    EXPECT_EQ(with_room_for(4, [&] { return Delete(user, u"lur"); }), SPELLER_ERR_FILE_ACCESS);
    EXPECT_EQ(with_room_for(4, [&] { return Clear(user); }), SPELLER_ERR_CANNOT_CLEAR);
    EXPECT_EQ(BytesOf("user.dic"), before);
    // The entries in memory must match the untouched file: lur is still there and ur was not taken
    // in.
    EXPECT_EQ(session.List(user), (Words{u"lur", u"zur"}));
    EXPECT_TRUE(session.Accepts(u"lurra zurra"));
    EXPECT_FALSE(session.Accepts(u"urra"));
  });
}

}  // namespace
}  // namespace test
