// A file held under a lock, and every read and write of it through the one descriptor that was opened and
// locked, so that whatever becomes of its name, what is read and written is that file. The lock is flock's
// (see file_lock.h). A change that finds the file replaced while it waited moves to the new one, which its
// replacer holds until it is done. The descriptor is the library's only while its number gives the file that
// was opened: a host may close it and open a file of its own under the same number, which is then left alone.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/file.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/disk_writes.h"
#include "platform/posix/drafts.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/fork_closed.h"
#include "platform/posix/names.h"
#include "platform/posix/rewrite_in_place.h"
#include "platform/posix/trusted_links.h"
#include "platform/say_once.h"

namespace platform {
namespace {

// Times that a file is opened again because the host forked while it was opened.
constexpr int kMostReopenings = 8;

// Only regular files, so that a pipe or a device named by mistake cannot hang the host.
Descriptor open_regular(const std::string& name, int flags, struct stat& status, Entry& entry) {
  Descriptor file = open_by_trusted_links(name, flags | O_NONBLOCK | O_NOCTTY, 0, entry);
  if (file && fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode)) return file;
  return Descriptor(-1);
}

constinit SayOnce tell_of_missing_locks;

}  // namespace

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

}  // namespace platform
