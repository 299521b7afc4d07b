// Where the named mutex lives: a small file in the first of these places that is the user's alone and keeps
// locks: the runtime folder, .tzelko2 in HOME, .tzelko2 in the account's home, and /tmp/tzelko2-<uid>. The
// processes that find the same file take turns with each other.
//
// A home may be a link and may be open to the group: only .tzelko2, opened without following a link and
// checked through its descriptor, must be the user's alone. It is made only in a home of the user's own,
// since another user could not use theirs once it was there. Where no place is fit, the mutex belongs to the
// process; the locks of the lists' files still keep every word between processes.

#pragma once

#include <optional>
#include <string>

#include "platform/posix/descriptor.h"
#include "platform/posix/names.h"

namespace platform {

struct MutexFile {
  Descriptor descriptor{-1};
  FileIdentity identity;
};

struct MutexPlace {
  Descriptor folder{-1};
  MutexFile file;
};

// Opens, creating it when it is new, the mutex's file of that name in the first fit place. Nothing when no
// place is fit. A fallback past the runtime folder and the home is told of once a process on the standard
// error, with the reasons. Throws std::bad_alloc.
std::optional<MutexPlace> open_mutex_place(const std::string& name);

// The file that the name gives in the folder now, if it can be the mutex's: a plain file of the user's own
// with no other name, which the processes of another user cannot reach.
std::optional<MutexFile> open_mutex_file(int folder, const std::string& name);

}  // namespace platform
