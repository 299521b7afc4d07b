#include "platform/posix/drafts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/posix/disk_writes.h"
#include "platform/posix/file_lock.h"
#include "platform/scope_exit.h"

namespace platform {
namespace {

constexpr std::string_view kDraftPrefix = ".tzelko2-";
// The hex digits of a random 64-bit number.
constexpr std::size_t kDraftDigits = 2 * sizeof(std::uint64_t);
constexpr int kDraftNameTries = 16;
constexpr mode_t kDraftMode = S_IRUSR | S_IWUSR;

std::string draft_name() {
  std::uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    static std::atomic<std::uint64_t> drafts = 0;
    random =
        (static_cast<std::uint64_t>(getpid()) << 32) ^ ++drafts ^ static_cast<std::uint64_t>(time(nullptr));
  }
  char name[kDraftPrefix.size() + kDraftDigits + 1];
  std::snprintf(name, sizeof name, "%s%0*llx", kDraftPrefix.data(), static_cast<int>(kDraftDigits),
                static_cast<unsigned long long>(random));
  return name;
}

bool is_draft_name(std::string_view name) {
  if (!name.starts_with(kDraftPrefix)) return false;
  const std::string_view digits = name.substr(kDraftPrefix.size());
  return digits.size() == kDraftDigits && std::ranges::all_of(digits, [](char digit) {
           return std::isdigit(static_cast<unsigned char>(digit)) || (digit >= 'a' && digit <= 'f');
         });
}

void remove_if_dead(int folder, const char* name) {
  const Descriptor file(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
      !try_lock_file(file.get())) {
    return;
  }
  if (names_file(folder, name, identity_of(status))) unlinkat(folder, name, 0);
}

// A folder may hold thousands of files, and reading their names costs a change as much as its own work. A
// draft changes the time of its folder when it is made, so a folder whose time is still the one it had at
// the last look holds no new one. A race between threads costs a look, or leaves one out.
struct LastLook {
  std::atomic<dev_t> device = 0;
  std::atomic<ino_t> inode = 0;
  std::atomic<time_t> seconds = 0;
  std::atomic<long> nanoseconds = 0;
};
constinit LastLook last_look;

bool is_time_to_look(int folder) {
  struct stat status {};
  if (fstat(folder, &status) != 0) return false;
  if (last_look.device.load() == status.st_dev && last_look.inode.load() == status.st_ino &&
      last_look.seconds.load() == status.st_mtim.tv_sec &&
      last_look.nanoseconds.load() == status.st_mtim.tv_nsec) {
    return false;
  }
  last_look.device = status.st_dev;
  last_look.inode = status.st_ino;
  last_look.seconds = status.st_mtim.tv_sec;
  last_look.nanoseconds = status.st_mtim.tv_nsec;
  return true;
}

bool copy_permissions(const struct stat& from, int to) {
  // Only root may give a file away; others keep at least the group, when they are in it.
  if (fchown(to, from.st_uid, from.st_gid) != 0) {
    [[maybe_unused]] const int result = fchown(to, static_cast<uid_t>(-1), from.st_gid);
  }
  // File systems without permissions refuse the call.
  return fchmod(to, from.st_mode & ALLPERMS) == 0 || errno == EPERM || errno == ENOTSUP;
}

bool is_refusal(int error) { return error == EACCES || error == EPERM; }

void unlink_if_named(int folder, const char* name, FileIdentity file) {
  if (names_file(folder, name, file)) unlinkat(folder, name, 0);
}

}  // namespace

// Another change of the user's may remove a draft between its making and its locking, so the draft must
// still have its name once it is locked. It is known to the handler of fork before it is locked.
std::optional<Draft> make_draft(int folder, bool lock) {
  for (int tries = 0; tries < kDraftNameTries; ++tries) {
    std::string name = draft_name();
    const ForkWatch watch;
    Descriptor made(
        openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kDraftMode));
    if (!made && errno != EEXIST) return std::nullopt;
    ForkClosedDescriptor file(std::move(made));
    if (!file) continue;
    const FileIdentity identity = file.identity();
    if (watch.forked()) {
      unlink_if_named(folder, name.c_str(), identity);
      continue;
    }
    const bool locked = lock && try_lock_file(file.get());
    if ((locked || !lock) && names_file(folder, name.c_str(), identity))
      return Draft{std::move(file), std::move(name), identity};
    if (locked) unlock_file(file.get());
  }
  errno = EEXIST;
  return std::nullopt;
}

void remove_draft(int folder, const Draft& draft) {
  unlink_if_named(folder, draft.name.c_str(), draft.identity);
}

void remove_dead_drafts(int folder) {
  if (!is_time_to_look(folder)) return;
  Descriptor opened(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* listing = opened ? fdopendir(opened.get()) : nullptr;
  if (!listing) return;
  opened.release();
  while (const dirent* entry = readdir(listing)) {
    const bool may_be_file = entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN;
    if (may_be_file && is_draft_name(entry->d_name)) remove_if_dead(folder, entry->d_name);
  }
  closedir(listing);
}

bool refuses_replacement(int folder, const struct stat& file) {
  struct stat status {};
  return fstat(folder, &status) == 0 && (status.st_mode & S_ISVTX) != 0 && geteuid() != 0 &&
         status.st_uid != geteuid() && file.st_uid != geteuid();
}

// The draft takes the permissions of the old file once it is locked.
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
  // What was read and written went to our files only if their numbers still give them. Between the test of
  // the name and the rename the entry may still change; but a rename replaces whatever is there, and follows
  // no link, so the bytes go nowhere but under the list's own name.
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

}  // namespace platform
