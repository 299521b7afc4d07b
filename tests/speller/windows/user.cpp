/*
 * Plays the user from within the dialog's own message loop. AtDialog leaves an action in
 * waiting_action and starts a timer; the call then blocks in the dialog, whose loop runs
 * LookForDialog, and that finds the window and runs the action once. It all happens on the calling
 * thread.
 */
#include "tests/speller/user.h"

#include <windows.h>

#include <utility>

#include "tests/speller/windows/dialog.h"

namespace test {
namespace {

// A timer procedure has no parameter for data of the caller, so the action is handed over here.
std::function<void(HWND)> waiting_action;

void CALLBACK LookForDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) CALLBACK -> BOOL {
        if (GetDlgItem(window, kTypeList)) *reinterpret_cast<HWND*>(found) = window;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialog));
  // Emptied before the action runs, so that another tick during it cannot start it again.
  if (dialog && waiting_action) std::exchange(waiting_action, nullptr)(dialog);
}

Question Read(HWND dialog) {
  Question question{TextOf(dialog)};
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    question.texts += u'\n' + TextOf(child);
  }
  for (LRESULT i = 0; i < SendDlgItemMessageW(dialog, kTypeList, CB_GETCOUNT, 0, 0); ++i) {
    char16_t name[MAX_PATH] = {};
    SendDlgItemMessageW(dialog, kTypeList, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
    question.types.emplace_back(name);
  }
  return question;
}

}  // namespace

std::u16string TextOf(HWND window) {
  char16_t text[MAX_PATH] = {};
  GetWindowTextW(window, reinterpret_cast<wchar_t*>(text), MAX_PATH);
  return text;
}

void Press(HWND dialog, int button) {
  // Posted, so that the action returns before the dialog handles the button and closes.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

SpellerError AtDialog(const std::function<SpellerError()>& call, const std::function<void(HWND)>& action) {
  waiting_action = action;
  const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, LookForDialog);
  const SpellerError error = call();
  KillTimer(nullptr, timer);
  // If no dialog came up, the action is still here, with references to locals of a caller that is
  // about to return.
  waiting_action = nullptr;
  return error;
}

void WithUser(const std::function<void()>& body) { body(); }

Outcome Answering(Choice choice, const std::function<SpellerError()>& call,
                  const std::function<void()>& meanwhile) {
  Outcome outcome{};
  outcome.error = AtDialog(call, [&](HWND dialog) {
    outcome.question = Read(dialog);
    if (meanwhile) meanwhile();
    if (choice != kCancel && choice != kAsOffered) {
      // The list counts from zero: kNoun selects 0 and kVerb, 5 - 1, selects 4.
      SendDlgItemMessageW(dialog, kTypeList, CB_SETCURSEL, choice - kNoun, 0);
    }
    Press(dialog, choice == kCancel ? kCancelButton : kAddButton);
  });
  return outcome;
}

}  // namespace test
