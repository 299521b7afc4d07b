#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/encoding.h"
#include "platform/posix/descriptor.h"
#include "platform/retry.h"

namespace platform {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = S_IRUSR | S_IRGRP | S_IROTH | kAnyWrite;

// A name that UTF-8 cannot spell becomes the empty name, which no file has.
std::string native(Path path) { return to_utf8(path).value_or(""); }

std::string native_folder_of(const std::string& name) { return name.substr(0, name.rfind('/') + 1); }

Descriptor open_regular(const std::string& name, int flags, struct stat& status) {
  Descriptor file(open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file && fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode)) return file;
  return Descriptor(-1);
}

// Writing past the process's limit would end it with SIGXFSZ.
bool is_within_size_limit(std::uint64_t size) {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || size <= limit.rlim_cur;
}

bool write_durably(int file, off_t old_size, std::string_view bytes) {
  return is_within_size_limit(old_size + bytes.size()) && write_all(file, bytes) &&
         uninterrupted([&] { return fsync(file); }) == 0;
}

// By now the change is visible and cannot be taken back, so a failure here is not the caller's failure.
void flush_folder(const std::string& folder) {
  const Descriptor directory(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) fsync(directory.get());
}

bool copy_permissions(const struct stat& from, const Descriptor& to) {
  // Only root may give a file away; others keep at least the group, when they are in it.
  if (fchown(to.get(), from.st_uid, from.st_gid) != 0) {
    [[maybe_unused]] const int result = fchown(to.get(), static_cast<uid_t>(-1), from.st_gid);
  }
  // File systems without permissions refuse the call.
  return fchmod(to.get(), from.st_mode & ALLPERMS) == 0 || errno == EPERM || errno == ENOTSUP;
}

}  // namespace

constinit const std::u16string_view kFolderSeparators = u"/";

std::u16string absolute_path(Path path) {
  char directory[PATH_MAX];
  if (!path.starts_with(u'/') && getcwd(directory, sizeof directory)) {
    if (const std::optional folder = from_utf8(directory)) return *folder + u'/' + std::u16string(path);
  }
  return std::u16string(path);
}

bool file_exists(Path path) {
  struct stat status {};
  return stat(native(path).c_str(), &status) == 0;
}

Access file_access(Path path) {
  const std::string name = native(path);
  struct stat status {};
  if (stat(name.c_str(), &status) != 0) return Access::none;
  const auto permits = [&](int mode) { return faccessat(AT_FDCWD, name.c_str(), mode, AT_EACCESS) == 0; };
  if ((status.st_mode & kAnyWrite) != 0 && permits(W_OK)) return Access::write;
  return permits(R_OK) ? Access::read : Access::none;
}

File open_for_reading(Path path) {
  struct stat status {};
  Descriptor descriptor = open_regular(native(path), O_RDONLY, status);
  File file(descriptor ? fdopen(descriptor.get(), "rb") : nullptr);
  if (file) descriptor.release();
  return file;
}

std::optional<std::uint64_t> file_size(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return std::nullopt;
  return status.st_size;
}

bool create_file(Path path, std::string_view bytes) {
  const std::string name = native(path);
  const std::string folder = native_folder_of(name);
  const Descriptor file(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
  if (!file) return false;
  if (!write_durably(file.get(), 0, bytes)) {
    unlink(name.c_str());
    return false;
  }
  flush_folder(folder);
  return true;
}

bool append_to_file(Path path, std::string_view bytes) {
  struct stat before {};
  const Descriptor file = open_regular(native(path), O_WRONLY | O_APPEND, before);
  if (!file) return false;
  if (write_durably(file.get(), before.st_size, bytes)) return true;
  uninterrupted([&] { return ftruncate(file.get(), before.st_size); });
  return false;
}

bool replace_file(Path path, std::string_view bytes) {
  char target[PATH_MAX];
  struct stat status {};
  if (!realpath(native(path).c_str(), target) || stat(target, &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  const std::string folder = native_folder_of(target);
  std::string draft_name = folder + ".tzelko2-XXXXXX";
  const Descriptor draft(mkostemp(draft_name.data(), O_CLOEXEC));
  if (!draft) return false;
  if (!copy_permissions(status, draft) || !write_durably(draft.get(), 0, bytes) ||
      rename(draft_name.c_str(), target) != 0) {
    unlink(draft_name.c_str());
    return false;
  }
  flush_folder(folder);
  return true;
}

// Locks are flock's rather than fcntl's: those belong to the process, so that closing any descriptor of the
// file, as the host or another session may, drops them, and they keep out neither the process's other
// threads nor its other sessions. Those of open file descriptions (F_OFD_SETLK) would serve as well, but only
// on Linux.
std::optional<LockedFile> LockedFile::open(Path path, Mode mode, std::chrono::milliseconds limit) {
  const std::string name = native(path);
  const int operation = (mode == Mode::read ? LOCK_SH : LOCK_EX) | LOCK_NB;
  // Allocated first, so that nothing can fail once the lock is held.
  std::u16string owned_path(path);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    struct stat status {};
    Descriptor file = open_regular(name, mode == Mode::read ? O_RDONLY : O_RDWR, status);
    if (!file) return std::nullopt;
    const bool locked = retry_until(deadline, [&] {
      if (flock(file.get(), operation) == 0) return Attempt::done;
      return errno == EWOULDBLOCK || errno == EINTR ? Attempt::busy : Attempt::failed;
    });
    if (!locked) return std::nullopt;
    // A process that held the lock may have put a new file in its place, which is the one to work on.
    struct stat named {};
    if (stat(name.c_str(), &named) != 0) return std::nullopt;
    if (named.st_dev == status.st_dev && named.st_ino == status.st_ino)
      return LockedFile(std::move(owned_path), file.release());
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, -1)) {}

LockedFile::~LockedFile() {
  if (native_ >= 0) close(static_cast<int>(native_));
}

std::optional<std::string> LockedFile::read() const {
  std::string bytes;
  char piece[4096];
  for (off_t offset = 0;; offset += static_cast<off_t>(sizeof piece)) {
    const ssize_t count =
        uninterrupted([&] { return pread(static_cast<int>(native_), piece, sizeof piece, offset); });
    if (count < 0) return std::nullopt;
    bytes.append(piece, count);
    if (count < static_cast<ssize_t>(sizeof piece)) return bytes;
  }
}

bool LockedFile::append(std::string_view bytes) const {
  const int file = static_cast<int>(native_);
  const off_t old_size = lseek(file, 0, SEEK_END);
  if (old_size < 0) return false;
  if (write_durably(file, old_size, bytes)) return true;
  uninterrupted([&] { return ftruncate(file, old_size); });
  return false;
}

// Others wait for the old file, and then find the new one in its place.
bool LockedFile::replace(std::string_view bytes) { return replace_file(path_, bytes); }

std::span<const std::uint8_t> map_file(std::FILE* file, std::size_t length) {
  const void* view = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fileno(file), 0);
  if (view == MAP_FAILED) return {};
  return {static_cast<const std::uint8_t*>(view), length};
}

bool unmap_file(std::span<const std::uint8_t> view) {
  return munmap(const_cast<std::uint8_t*>(view.data()), view.size()) == 0;
}

}  // namespace platform
