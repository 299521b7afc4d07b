/*
 * Tests what depends on Windows itself: the dialog that asks for a word's type, and files that are
 * held open elsewhere. The dialog tests pass AtDialog a call that opens the dialog and an action
 * to run inside it, then look at the result and at the file's bytes.
 */
#include "tests/speller/speller_test.h"
#include "tests/speller/windows/dialog.h"

namespace test {
namespace {

using WindowsHost = SpellerTest;

TEST_F(WindowsHost, TheDialogHasItsControlsInTheirPlacesAndEnterAdds) {
  const LexiconHandle user = OpenFile("user.dic", "");
  const auto inspect = [](HWND dialog) {
    const std::tuple<int, const char16_t*, LONG, LONG, LONG> controls[] = {
        {kAddButton, u"Hiztegiratu", 104, 140, 71},
        {kCancelButton, u"Utzi", 17, 140, 71},
        {kTypeList, u"Izen arrunta", 45, 66, 105},
        {kWordField, u"lur", 50, 15, 113},
    };
    for (const auto& [id, text, x, y, width] : controls) {
      EXPECT_EQ(TextOf(GetDlgItem(dialog, id)), text);
      // The width stands in the place of the right edge, so that MapDialogRect turns it from
      // dialog units into pixels along with the position.
      RECT expected{x, y, width, 0};
      MapDialogRect(dialog, &expected);
      RECT actual{};
      GetWindowRect(GetDlgItem(dialog, id), &actual);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
      EXPECT_EQ(std::tuple(actual.left, actual.top, actual.right - actual.left),
                std::tuple(expected.left, expected.top, expected.right))
          << id;
    }
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, kWordField), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(SendDlgItemMessageW(dialog, kTypeList, CB_GETEXTENDEDUI, 0, 0));
    // Enter is posted, not sent, because it is the dialog's message loop that turns the key into a
    // press of the default button.
    PostMessageW(GetDlgItem(dialog, kWordField), WM_KEYDOWN, VK_RETURN, 0);
  };
  EXPECT_EQ(AtDialog([&] { return Add(user, u"lur"); }, inspect), SPELLER_OK);
  EXPECT_EQ(BytesOf("user.dic"), "lur|{mota:3}\r\n");
}

TEST_F(WindowsHost, ADialogThatEndsInAnotherWayAddsNothing) {
  const LexiconHandle user = OpenFile("user.dic", "");
  EXPECT_EQ(AtDialog([&] { return Add(user, u"lur"); }, [](HWND dialog) { EndDialog(dialog, -1); }),
            SPELLER_ERR_NO_DIALOG);
  EXPECT_EQ(BytesOf("user.dic"), "");
}

TEST_F(WindowsHost, AFileThatAnotherProgramHoldsOpenLosesNothing) {
  const LexiconHandle list = OpenFile("list.dic", "bat\r\n", SPELLER_LEXICON_EXCLUSION);
  // Sharing for reading only makes Windows refuse to open the file for writing until this handle
  // is closed.
  const HANDLE held = CreateFileW((folder / "list.dic").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  EXPECT_THAT((std::array{Add(list, u"bi"), Delete(list, u"bat"), Clear(list)}),
              testing::Each(testing::Ne(SPELLER_OK)));
  CloseHandle(held);
  EXPECT_EQ(BytesOf("list.dic"), "bat\r\n");
  EXPECT_EQ(session.List(list), Words{u"bat"});
}

}  // namespace
}  // namespace test
