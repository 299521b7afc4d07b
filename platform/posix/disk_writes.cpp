/*
 * Appends bytes after checking the size they would reach, and syncs files and their folders.
 */
#include "platform/posix/disk_writes.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/posix/descriptor.h"

namespace platform {
namespace {

bool is_within_size_limit(std::uint64_t size) {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || size <= limit.rlim_cur;
}

}  // namespace

bool Writer::operator()(std::string_view bytes) {
  // With a limit of 100 and size_ at 90, 11 more bytes are refused before any is written.
  if (!is_within_size_limit(size_ + bytes.size()) || !write_all(file_, bytes)) return false;
  size_ += bytes.size();
  return true;
}

bool flush(int file) {
  return uninterrupted([&] { return fsync(file); }) == 0;
}

void flush_folder(int folder) {
  // Callers may hold the folder by O_PATH, which fsync refuses, so it is opened anew for reading.
  const Descriptor directory(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) fsync(directory.get());
}

}  // namespace platform
