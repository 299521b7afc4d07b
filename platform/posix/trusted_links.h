// Finding a file by name without being sent elsewhere. Another user who may write a folder on the way to a
// file can put a link there to any file of ours, and have us write that file or copy it where they can read
// it. So a path is walked one name at a time, from folders that we opened ourselves, and a link on the way,
// at the end of the path or before it, is followed only when the user or root owns it. The walk tells where
// it found the file, so that a later change can see whether the name still gives the file that was opened.

#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/file.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/own_descriptor.h"

namespace platform {

// A name that UTF-8 cannot spell becomes the empty name, which no file has.
std::string native(Path path);

// Where the name of an open file was found: its folder, open, and the name in it.
struct Entry {
  OwnDescriptor folder;
  std::string name;
};

// Opens the file that a path names as openat would with `flags` and `mode`, following only trusted links.
// Fails, with errno set, where the kernel would fail, and at a link not to follow.
Descriptor open_by_trusted_links(const std::string& path, int flags, mode_t mode, Entry& entry);

OwnDescriptor open_folder(const char* path);

// Whether the entry's name still gives the file of `file`, and not a link or another file.
bool names(const Entry& entry, const struct stat& file);

}  // namespace platform
