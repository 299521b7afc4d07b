/*
 * Producing the content, checking the name, copying the old start and reserving room all come
 * before the first write, so a failure there has nothing to undo. After that the helpers write,
 * flush and cut, and a failure runs them again with the copy and the old size.
 */
#include "platform/posix/rewrite_in_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "platform/posix/descriptor.h"
#include "platform/posix/disk_writes.h"

namespace platform {
namespace {

bool write_from_start(int file, std::string_view bytes) {
  return lseek(file, 0, SEEK_SET) == 0 && Writer(file, 0)(bytes);
}

bool cut_to(int file, std::uint64_t size) {
  return uninterrupted([&] { return ftruncate(file, static_cast<off_t>(size)); }) == 0;
}

std::optional<std::string> read_from_start(int file, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = uninterrupted(
        [&] { return pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done)); });
    // A 0 means that the file ended before the expected size, and a shorter copy could not restore
    // it.
    if (count <= 0) return std::nullopt;
    done += count;
  }
  return bytes;
}

}  // namespace

bool rewrite_in_place(const ForkClosedDescriptor& held, const Entry& entry, const struct stat& status,
                      const std::function<bool(const ByteWriter&)>& produce) {
  const int file = held.get();
  std::string next;
  const ByteWriter collect = [&](std::string_view bytes) {
    try {
      next.append(bytes);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  };
  if (!produce(collect) || !names(entry, status)) return false;
  const auto old_size = static_cast<std::uint64_t>(status.st_size);
  std::optional<std::string> covered;
  try {
    // Going from 10 bytes to 4 saves 4, as the other 6 stay until the cut.
    covered = read_from_start(file, std::min<std::uint64_t>(next.size(), old_size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!covered || !held.is_own()) return false;
  // Only a lack of room or quota stops here; where fallocate is not supported, the write itself
  // finds the room.
  if (next.size() > old_size &&
      fallocate(file, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(next.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    return false;
  }
  if (write_from_start(file, next) && flush(file) && cut_to(file, next.size())) {
    // The new content is whole on the disk, and visible: what is cut off past it no longer counts.
    flush(file);
    return true;
  }
  // The cut also drops what a longer content had added.
  if (write_from_start(file, *covered) && cut_to(file, old_size)) flush(file);
  return false;
}

}  // namespace platform
