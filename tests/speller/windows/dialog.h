#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "include/tzelko2/speller.h"

namespace test {

inline constexpr int kTypeList = 1007;
inline constexpr int kWordField = 1010;
inline constexpr int kAddButton = 1011;
inline constexpr int kCancelButton = 1012;

// Makes the call and, once it shows the dialog, runs the action from the dialog's message loop.
SpellerError AtDialog(const std::function<SpellerError()>& call, const std::function<void(HWND)>& action);

std::u16string TextOf(HWND window);
void Press(HWND dialog, int button);

}  // namespace test
