// A file gets its new content in one step by way of a draft: a new file beside it, under a name of its own,
// that is written whole and then renamed over it. A draft is the user's alone, and locked by its writer from
// the moment it is made until it is renamed or removed, so that nobody else can hold it up, and the one that
// nobody holds is one whose writer was killed. The user's changes in the folder remove those.

#pragma once

#include <optional>
#include <string>

#include "platform/posix/fork_closed.h"
#include "platform/posix/names.h"

namespace platform {

struct Draft {
  ForkClosedDescriptor file;
  std::string name;
  FileIdentity identity;
};

// Makes an empty draft in the folder, open for reading and writing, and locked when `lock`, as it is wherever
// the file system keeps locks. Gives nothing, with errno set, when the folder will not have it.
std::optional<Draft> make_draft(int folder, bool lock);

// Removes a draft that was not renamed, if its name still gives it.
void remove_draft(int folder, const Draft& draft);

// Removes the drafts in the folder that are the user's and that no process holds, unless nothing was made in
// the folder since this process last looked. Those of other users are left alone, as are links and whatever
// else only looks like one.
void remove_dead_drafts(int folder);

}  // namespace platform
