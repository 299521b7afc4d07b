// Where no draft can take a file's place, the file itself is written over. The producer reads the file as it
// writes, so the new content is made whole in memory first, with a copy of the old bytes that it will cover,
// to be put back should it not go on the disk whole. The file is cut to its new size only once that is
// flushed, so the old bytes past it need no copy, and the memory held is bounded by what the new content is.
// Room for a longer content is had first, so that a full disk fails the change before it begins. A process
// that dies while it writes leaves the file part new and part old.

#pragma once

#include <sys/stat.h>

#include <functional>

#include "platform/file.h"
#include "platform/posix/fork_closed.h"
#include "platform/posix/trusted_links.h"

namespace platform {

// Gives the file of `status`, found at the entry, what `produce` writes. Writes nothing, and returns false,
// when `produce` fails, the name no longer gives the file or the descriptor is no longer ours; after a later
// failure the old bytes are back.
bool rewrite_in_place(const ForkClosedDescriptor& held, const Entry& entry, const struct stat& status,
                      const std::function<bool(const ByteWriter&)>& produce);

}  // namespace platform
