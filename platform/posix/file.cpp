#include "platform/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <utility>

#include "platform/encoding.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/drafts.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/fork_closed.h"
#include "platform/posix/names.h"
#include "platform/say_once.h"
#include "platform/scope_exit.h"

namespace platform {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// A list holds what its user typed: theirs to share, or not.
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR;
// Times that a file is opened again because the host forked while it was opened.
constexpr int kMostReopenings = 8;
// As many as the kernel follows in one name.
constexpr int kMostLinks = 40;

// A name that UTF-8 cannot spell becomes the empty name, which no file has.
std::string native(Path path) { return to_utf8(path).value_or(""); }

// Where the name of an open file was found: its folder, open, and the name in it.
struct Entry {
  Descriptor folder{-1};
  std::string name;
};

std::optional<std::string> link_target(int folder, const std::string& name) {
  char target[PATH_MAX];
  const ssize_t length = readlinkat(folder, name.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
  return std::string(target, length);
}

// Puts the names of a path in front of those still to be walked.
void push_names(std::deque<std::string>& names, std::string_view path) {
  std::deque<std::string> pushed;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") pushed.emplace_back(name);
    start = end + 1;
  }
  names.insert(names.begin(), pushed.begin(), pushed.end());
}

bool is_link(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISLNK(status.st_mode);
}

Descriptor open_folder(const char* path) { return Descriptor(open(path, kFolderFlags)); }

// Opens the file that a path names one name at a time, so that every link on the way is seen and judged, and
// tells where it found it. Fails, with errno set, where the kernel would fail, and at a link not to follow.
Descriptor open_by_trusted_links(const std::string& path, int flags, mode_t mode, Entry& entry) {
  std::deque<std::string> names;
  push_names(names, path);
  entry.folder = open_folder(path.starts_with('/') ? "/" : ".");
  for (int links = 0; entry.folder && !names.empty();) {
    std::string name = std::move(names.front());
    names.pop_front();
    const int folder = entry.folder.get();
    if (names.empty()) {
      Descriptor file(openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (file && !((flags & O_PATH) != 0 && is_link(file.get()))) {
        entry.name = std::move(name);
        return file;
      }
      // With O_PATH, O_NOFOLLOW opens the link itself.
      if (file) errno = ELOOP;
    } else if (Descriptor below(openat(folder, name.c_str(), kFolderFlags)); below) {
      entry.folder = std::move(below);
      continue;
    }
    // O_NOFOLLOW makes a link ELOOP at the end of the path, and not a folder before it. Somebody who may
    // write a folder on the way could put a link there to any file of ours, and have us write that file or
    // copy it where they can read it.
    const int error = errno;
    if ((error != ELOOP && error != ENOTDIR) || !is_trusted_link(folder, name.c_str())) {
      errno = error;
      return Descriptor(-1);
    }
    const std::optional target = link_target(folder, name);
    if (!target || ++links > kMostLinks) {
      errno = ELOOP;
      return Descriptor(-1);
    }
    push_names(names, *target);
    if (target->starts_with('/')) entry.folder = open_folder("/");
  }
  if (entry.folder) errno = EISDIR;
  return Descriptor(-1);
}

// Only regular files, so that a pipe or a device named by mistake cannot hang the host.
Descriptor open_regular(const std::string& name, int flags, struct stat& status, Entry& entry) {
  Descriptor file = open_by_trusted_links(name, flags | O_NONBLOCK | O_NOCTTY, kNewFileMode, entry);
  if (file && fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode)) return file;
  return Descriptor(-1);
}

// Writing past the process's limit would end it with SIGXFSZ.
bool is_within_size_limit(std::uint64_t size) {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || size <= limit.rlim_cur;
}

// Keeps count of the bytes written, to keep within the limit.
class Writer {
 public:
  Writer(int file, std::uint64_t size) : file_(file), size_(size) {}

  bool operator()(std::string_view bytes) {
    if (!is_within_size_limit(size_ + bytes.size()) || !write_all(file_, bytes)) return false;
    size_ += bytes.size();
    return true;
  }

 private:
  int file_;
  std::uint64_t size_;
};

bool flush(int file) {
  return uninterrupted([&] { return fsync(file); }) == 0;
}

// By now the change is visible and cannot be taken back, so a failure here is not the caller's failure.
void flush_folder(int folder) {
  const Descriptor directory(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) fsync(directory.get());
}

bool copy_permissions(const struct stat& from, int to) {
  // Only root may give a file away; others keep at least the group, when they are in it.
  if (fchown(to, from.st_uid, from.st_gid) != 0) {
    [[maybe_unused]] const int result = fchown(to, static_cast<uid_t>(-1), from.st_gid);
  }
  // File systems without permissions refuse the call.
  return fchmod(to, from.st_mode & ALLPERMS) == 0 || errno == EPERM || errno == ENOTSUP;
}

bool names(const Entry& entry, const struct stat& file) {
  return names_file(entry.folder.get(), entry.name.c_str(), identity_of(file));
}

// In a sticky folder only the owners of the folder and of the file may put another file in its place.
bool refuses_replacement(int folder, const struct stat& file) {
  struct stat status {};
  return fstat(folder, &status) == 0 && (status.st_mode & S_ISVTX) != 0 && geteuid() != 0 &&
         status.st_uid != geteuid() && file.st_uid != geteuid();
}

bool is_refusal(int error) { return error == EACCES || error == EPERM; }

// Writes the new content into a draft and puts that in the place of the entry while the entry still is the
// file of `status`, whose permissions it takes once it is locked. Gives the new file, locked as the old was,
// so that those waiting for the old wait for it in turn; or nothing, and then tells whether the folder
// refused the draft or its rename, with the old file as it was.
ForkClosedDescriptor replace_by_draft(const ForkClosedDescriptor& old_file, const Entry& entry,
                                      const struct stat& status, bool lock,
                                      const std::function<bool(const ByteWriter&)>& produce, bool& refused) {
  const int folder = entry.folder.get();
  std::optional draft = make_draft(folder, lock);
  if (!draft) {
    refused = is_refusal(errno);
    return {};
  }
  ScopeExit remove([&] { remove_draft(folder, *draft); });
  Writer writer(draft->file.get(), 0);
  // Between the test and the rename the entry may still change; but a rename replaces whatever is there,
  // and follows no link, so the bytes go nowhere but under the list's own name.
  // What was read and written went to our files only if their numbers still give them.
  if (!produce(std::ref(writer)) || !old_file.is_own() || !draft->file.is_own() ||
      !copy_permissions(status, draft->file.get()) || !flush(draft->file.get()) || !names(entry, status)) {
    return {};
  }
  if (renameat(folder, draft->name.c_str(), folder, entry.name.c_str()) != 0) {
    refused = is_refusal(errno);
    return {};
  }
  remove.dismiss();
  flush_folder(folder);
  return std::move(draft->file);
}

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
    if (count <= 0) return std::nullopt;
    done += count;
  }
  return bytes;
}

// Where no draft can take the file's place, the file itself is written over. The producer reads the file as
// it writes, so the new content is made whole in memory first, with a copy of the old bytes that it will
// cover, to be put back should it not go on the disk whole. The file is cut to its new size only once that
// is flushed, so the old bytes past it need no copy, and the memory held is bounded by what the new content
// is. Room for a longer content is had first, so that a full disk fails the change before it begins.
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
    covered = read_from_start(file, std::min<std::uint64_t>(next.size(), old_size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!covered || !held.is_own()) return false;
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
  if (write_from_start(file, *covered) && cut_to(file, old_size)) flush(file);
  return false;
}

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

constinit SayOnce tell_of_missing_locks;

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
  const Descriptor folder =
      last_separator == std::string::npos
          ? open_folder(".")
          : open_by_trusted_links(name.substr(0, last_separator + 1), O_PATH | O_DIRECTORY, 0, at);
  if (!folder || file_name.empty()) return false;
  std::optional draft = make_draft(folder.get(), true);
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

struct LockedFile::Held {
  ForkClosedDescriptor file;
  Entry entry;
  bool locked = false;

  ~Held() {
    if (locked && file.is_own()) unlock_file(file.get());
  }
};

std::optional<LockedFile> LockedFile::open(Path path, Mode mode, std::chrono::milliseconds limit,
                                           Outcome* outcome) {
  Outcome ignored = Outcome::locked;
  Outcome& told = outcome ? *outcome : ignored;
  const std::string name = native(path);
  const FileLock kind = mode == Mode::read ? FileLock::shared : FileLock::exclusive;
  LockWait wait{.deadline = std::chrono::steady_clock::now() + limit};
  told = Outcome::cannot_open;
  int reopened = 0;
  for (;;) {
    auto held = std::make_unique<Held>();
    struct stat status {};
    const ForkWatch watch;
    held->file =
        ForkClosedDescriptor(open_regular(name, mode == Mode::read ? O_RDONLY : O_RDWR, status, held->entry));
    if (!held->file) return std::nullopt;
    // A host that forks all the time cannot keep us from the file: the last try keeps what it opened.
    if (watch.forked() && ++reopened < kMostReopenings) continue;
    const bool past_deadline = std::chrono::steady_clock::now() >= wait.deadline;
    // The host may put a file of its own under the descriptor's number while we wait, which is then to be
    // left alone: it is as if ours had been replaced.
    wait.is_replaced = [&] { return !held->file.is_own() || !names(held->entry, status); };
    switch (lock_file(held->file.get(), kind, wait)) {
      case LockOutcome::locked:
        held->locked = true;
        break;
      case LockOutcome::replaced:
        continue;
      case LockOutcome::unsupported:
        tell_of_missing_locks(
            "the file system of %s keeps no file locks; its lists are read and changed without them",
            name.c_str());
        told = Outcome::unsupported;
        return LockedFile(std::move(held));
      case LockOutcome::busy:
        told = Outcome::busy;
        // A reader is not held up by whoever holds the file for long: it takes the file as it stands.
        if (mode == Mode::read) return LockedFile(std::move(held));
        return std::nullopt;
      case LockOutcome::failed:
        return std::nullopt;
    }
    if (!held->file.is_own()) {
      held->locked = false;
      continue;
    }
    // A process that held the lock may have put a new file in its place, which is the one to work on. A
    // reader that finds one past its deadline reads the old one, which was whole when it was replaced.
    told = Outcome::locked;
    if (names(held->entry, status)) {
      if (mode == Mode::change) remove_dead_drafts(held->entry.folder.get());
      return LockedFile(std::move(held));
    }
    if (!past_deadline) continue;
    if (mode == Mode::read) return LockedFile(std::move(held));
    told = Outcome::busy;
    return std::nullopt;
  }
}

LockedFile::LockedFile(std::unique_ptr<Held> held) : held_(std::move(held)) {}
LockedFile::LockedFile(LockedFile&& other) noexcept = default;
LockedFile::~LockedFile() = default;

bool LockedFile::is_locked() const { return held_->locked; }

std::optional<std::uint64_t> LockedFile::size() const {
  struct stat status {};
  if (fstat(held_->file.get(), &status) != 0) return std::nullopt;
  return status.st_size;
}

std::optional<std::size_t> LockedFile::read(std::uint64_t offset, std::span<char> into) const {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t count = uninterrupted([&] {
      return pread(held_->file.get(), into.data() + done, into.size() - done,
                   static_cast<off_t>(offset + done));
    });
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    done += count;
  }
  return done;
}

bool LockedFile::append(std::string_view bytes) const {
  if (!held_->file.is_own()) return false;
  const int file = held_->file.get();
  const off_t old_size = lseek(file, 0, SEEK_END);
  if (old_size < 0) return false;
  if (Writer(file, old_size)(bytes) && flush(file)) return true;
  uninterrupted([&] { return ftruncate(file, old_size); });
  return false;
}

// Others wait for the old file, and then find the new one in its place. A file with a second name is
// written in place, so that each of its names keeps it.
bool LockedFile::replace(const std::function<bool(const ByteWriter&)>& produce, std::chrono::milliseconds) {
  const int file = held_->file.get();
  struct stat status {};
  if (fstat(file, &status) != 0 || identity_of(status) != held_->file.identity()) return false;
  bool refused = status.st_nlink > 1 || refuses_replacement(held_->entry.folder.get(), status);
  if (!refused) {
    ForkClosedDescriptor replacement =
        replace_by_draft(held_->file, held_->entry, status, held_->locked, produce, refused);
    if (replacement) {
      if (held_->locked && held_->file.is_own()) unlock_file(file);
      held_->file = std::move(replacement);
      return true;
    }
    if (!refused) return false;
  }
  return rewrite_in_place(held_->file, held_->entry, status, produce);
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
