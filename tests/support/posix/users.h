// Other users of the machine, played by the tests. Only root can become one.

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace test {

bool IsRoot();

// A user id that no account has, at or above `lowest`.
uid_t UnusedUserId(uid_t lowest);

// Runs the work in a forked child as the user and group `id`, with no other groups. The child gets a folder
// of its own for its home and runtime folder, as a login would give it, so that its named mutex is its own.
// Returns whether the work returned true.
bool RunAsUser(uid_t id, const std::function<bool()>& work);

}  // namespace test
