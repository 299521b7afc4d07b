#pragma once

#include <functional>
#include <string_view>

#include "tests/speller/user.h"

namespace test {

// Runs the body in a child process that has no controlling terminal. Its failures fail the test.
void WithoutTerminal(const std::function<void()>& body);

// Like Answering, with the keys that the user presses.
Outcome Typing(std::string_view keys, const std::function<SpellerError()>& call,
               const std::function<void()>& meanwhile = {});

}  // namespace test
