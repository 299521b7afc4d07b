/*
 * Shows a modal dialog that presents a word and lets the user pick a type for it. AskForType
 * passes the address of its local DialogContent through DialogBoxParamW, the dialog procedure
 * fills the controls from it at WM_INITDIALOG, and the button handlers encode the outcome in the
 * dialog's result, which AskForType turns back into an index.
 */
#include <windows.h>

#include "platform/windows/module.h"
#include "platform/windows/wide.h"
#include "speller/add_word_dialog.h"
#include "speller/windows/resource.h"

namespace speller {
namespace {

struct DialogContent {
  std::wstring word;
  std::span<const TypeChoice> choices;
};

void FillIn(HWND dialog, const DialogContent& content) {
  SetDlgItemTextW(dialog, IDC_WORD, content.word.c_str());
  for (const TypeChoice& choice : content.choices) {
    SendDlgItemMessageW(dialog, IDC_WORD_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.name));
  }
  if (content.choices.size() > 1) SendDlgItemMessageW(dialog, IDC_WORD_TYPE, CB_SETEXTENDEDUI, TRUE, 0);
  SendDlgItemMessageW(dialog, IDC_WORD_TYPE, CB_SETCURSEL, 0, 0);
}

// The dialog ends with one more than an index, since 0 stands for failure.
INT_PTR CALLBACK AddWordDialogProc(HWND dialog, UINT message, WPARAM command, LPARAM content) {
  if (message == WM_INITDIALOG) FillIn(dialog, *reinterpret_cast<const DialogContent*>(content));
  if (message == WM_COMMAND && LOWORD(command) == IDC_ADD) {
    // The index fits `choices` only while the combo box keeps the order of insertion. Without a
    // selection CB_GETCURSEL gives -1, so the dialog ends with 0.
    EndDialog(dialog, SendDlgItemMessageW(dialog, IDC_WORD_TYPE, CB_GETCURSEL, 0, 0) + 1);
  }
  if (message == WM_COMMAND && LOWORD(command) == IDC_CANCEL) EndDialog(dialog, kCancelledIndex + 1);
  return message == WM_INITDIALOG || message == WM_COMMAND;
}

}  // namespace

std::optional<std::size_t> AskForType(Text word, std::span<const TypeChoice> choices) {
  const DialogContent content{platform::to_wide(word), choices};
  const INT_PTR result =
      DialogBoxParamW(platform::own_module(), MAKEINTRESOURCEW(IDD_ADD_WORD), GetForegroundWindow(),
                      AddWordDialogProc, reinterpret_cast<LPARAM>(&content));
  // DialogBoxParamW itself fails with 0 or -1.
  if (result < 1) return std::nullopt;
  return result - 1;
}

}  // namespace speller
