// A file gets its new content in one step by way of a draft: a new file beside it, under a name of its own,
// that is written whole and then renamed over it. A draft is the user's alone, and locked by its writer from
// the moment it is made until it is renamed or removed, so that nobody else can hold it up, and the one that
// nobody holds is one whose writer was killed. The user's changes in the folder remove those.

#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/posix/fork_closed.h"
#include "platform/posix/names.h"
#include "platform/posix/trusted_links.h"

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

// Whether the folder lets no new file take the place of the file of `status`: in a sticky folder only the
// owners of the folder and of the file may put another file in its place.
bool refuses_replacement(int folder, const struct stat& file);

// Writes what `produce` writes into a draft and puts that in the place of the entry, while the entry still is
// the file of `status` and `old_file` still is ours. Gives the new file, locked as the old was when `lock`,
// so that those waiting for the old wait for it in turn; or nothing, and then tells whether the folder
// refused the draft or its rename, with the old file as it was.
ForkClosedDescriptor replace_by_draft(const ForkClosedDescriptor& old_file, const Entry& entry,
                                      const struct stat& status, bool lock,
                                      const std::function<bool(const ByteWriter&)>& produce, bool& refused);

}  // namespace platform
