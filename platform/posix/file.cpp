// Files by name: the opens, the tests of access and the making of new files, all through the walk of
// trusted_links.h. The file held under its lock is in locked_file.cpp.

#include "platform/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <optional>

#include "platform/encoding.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/disk_writes.h"
#include "platform/posix/drafts.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/fork_closed.h"
#include "platform/posix/names.h"
#include "platform/posix/trusted_links.h"
#include "platform/scope_exit.h"

namespace platform {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// A list holds what its user typed: theirs to share, or not.
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR;

bool create_under_name(int folder, const std::string& name, std::string_view bytes) {
  const ForkClosedDescriptor file(Descriptor(
      openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode)));
  if (!file) return false;
  const bool locked = try_lock_file(file.get());
  const bool written = Writer(file.get(), 0)(bytes) && flush(file.get());
  if (!written) unlinkat(folder, name.c_str(), 0);
  if (locked && file.is_own()) unlock_file(file.get());
  if (written) flush_folder(folder);
  return written;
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
  Entry entry;
  return static_cast<bool>(open_by_trusted_links(native(path), O_PATH, 0, entry));
}

Access file_access(Path path) {
  Entry entry;
  const Descriptor file = open_by_trusted_links(native(path), O_PATH, 0, entry);
  struct stat status {};
  if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return Access::none;
  const auto permits = [&](int mode) {
    return faccessat(entry.folder.get(), entry.name.c_str(), mode, AT_EACCESS) == 0;
  };
  if (!permits(R_OK)) return Access::none;
  return (status.st_mode & kAnyWrite) != 0 && permits(W_OK) ? Access::write : Access::read;
}

File open_for_reading(Path path) {
  const std::string name = native(path);
  Descriptor descriptor(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat status {};
  if (!descriptor || fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  File file(fdopen(descriptor.get(), "rb"));
  if (file) descriptor.release();
  return file;
}

std::optional<std::uint64_t> file_size(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return std::nullopt;
  return status.st_size;
}

// A new file is written whole as a draft, under its lock, and linked under its name only then: nobody who
// opens it can find it without its bytes. A file system without links has it made under its name, locked
// before anything is written, so that a reader who opened it waits for the bytes.
bool create_file(Path path, std::string_view bytes) {
  const std::string name = native(path);
  const std::size_t last_separator = name.rfind('/');
  const std::string file_name = name.substr(last_separator + 1);
  Entry at;
  const OwnDescriptor folder = last_separator == std::string::npos
                                   ? open_folder(".")
                                   : OwnDescriptor(open_by_trusted_links(name.substr(0, last_separator + 1),
                                                                         O_PATH | O_DIRECTORY, 0, at));
  if (!folder || file_name.empty()) return false;
  std::optional draft = make_draft(folder.get(), true);
  // Where the file system keeps no locks, none can be had.
  if (!draft && errno == EEXIST) draft = make_draft(folder.get(), false);
  if (!draft) return false;
  ScopeExit remove([&] { remove_draft(folder.get(), *draft); });
  if (!Writer(draft->file.get(), 0)(bytes) || !flush(draft->file.get())) return false;
  const bool linked = linkat(folder.get(), draft->name.c_str(), folder.get(), file_name.c_str(), 0) == 0;
  const bool keeps_no_links = !linked && (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK);
  remove_draft(folder.get(), *draft);
  remove.dismiss();
  if (draft->file.is_own()) unlock_file(draft->file.get());
  if (keeps_no_links) return create_under_name(folder.get(), file_name, bytes);
  if (linked) flush_folder(folder.get());
  return linked;
}

std::span<const std::uint8_t> map_file(std::FILE* file, std::size_t length) {
  const void* view = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fileno(file), 0);
  if (view == MAP_FAILED) return {};
  return {static_cast<const std::uint8_t*>(view), length};
}

bool unmap_file(std::span<const std::uint8_t> view) {
  return munmap(const_cast<std::uint8_t*>(view.data()), view.size()) == 0;
}

}  // namespace platform
