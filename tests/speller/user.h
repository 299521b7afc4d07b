// Plays the person who is asked for a word's type: in the real dialog on Windows, and elsewhere on a
// pseudo-terminal.

#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tests/support/host.h"

namespace test {

// Runs the body where a user can be asked. That may be in a child process, whose changes in memory are lost:
// make it the last thing that a test does.
void WithUser(const std::function<void()>& body);

// Places in the list of types.
enum Choice { kCancel, kNoun, kPlace, kPerson, kAdjective, kVerb, kAcronym, kOther, kAsOffered };

struct Question {
  std::u16string texts;  // All that is shown.
  Words types;
};

struct Outcome {
  SpellerError error;
  std::optional<Question> question;
};

// Makes the call and answers the question, should it ask one. Before that, `meanwhile` is run on the calling
// thread, as a host's message loop or signal handler would.
Outcome Answering(Choice choice, const std::function<SpellerError()>& call,
                  const std::function<void()>& meanwhile = {});

}  // namespace test
