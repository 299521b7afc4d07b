// Other users of the machine, played by the tests. Only root can become one.

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace test {

bool IsRoot();

// A user id that no account has, at or above `lowest`.
uid_t UnusedUserId(uid_t lowest);

// Gives the calling process the identity of user and group `id`, with no other groups, and `home`, which it
// must own, for its home and runtime folder, as a login would.
bool BecomeUser(uid_t id, const std::filesystem::path& home);

// Runs the work in a forked child as the user and group `id`, with no other groups. The child gets a folder
// of its own for its home and runtime folder, as a login would give it, so that its named mutex is its own.
// Returns whether the work returned true.
bool RunAsUser(uid_t id, const std::function<bool()>& work);

}  // namespace test
