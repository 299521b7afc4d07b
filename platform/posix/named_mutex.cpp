// The mutex is two locks: one in the process, by which its threads take turns, and an exclusive file lock on
// an object file, by which the processes take theirs. The thread whose turn it is takes the file lock once
// for all its nested calls, and only it waits for the file, so that the process waits for it once. The kernel
// drops a file lock when the process dies and records no process id, so neither a death nor a PID namespace
// can leave the mutex held, and nothing is mapped that cutting the file could take away.
//
// The owner writes a mark into the file while it holds the lock and another as it lets go, so that whoever
// finds the first knows that the last owner died inside a call. Whatever else the file holds is ignored and
// overwritten. A lock on a file that was removed or replaced keeps out nobody who opens the name afresh, so
// the owner checks, once it has the lock, that the name still names the locked file, and else locks what the
// name gives now; a name that keeps changing is given up after a few rounds, with the lock that was had.
//
// The file lives in the first of these places that is the user's alone and keeps locks: the runtime folder,
// .tzelko2 in HOME, .tzelko2 in the account's home, and /tmp/tzelko2-<uid>. A home may be a link and may be
// open to the group: only .tzelko2, opened without following a link and checked through its descriptor, must
// be the user's alone. It is made only in a home of the user's own, since another user could not use theirs
// once it was there. Where no place is fit, the mutex belongs to the process; the locks of the files still
// keep every word between processes.
//
// A forked child has the parent's open file description, and so its lock, which it must neither keep nor let
// go of. A handler of fork closes the child's copy; a child that the system call made closes it at its first
// lock. Either way it then opens the file afresh and takes turns with its parent.

#include "platform/named_mutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/file_lock.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRuntimeFolderVariable = "XDG_RUNTIME_DIR";
constexpr const char* kHomeVariable = "HOME";
constexpr const char* kOwnFolderName = ".tzelko2";
constexpr std::string_view kTemporaryFolderPrefix = "/tmp/tzelko2-";
// The file holds no layout, so 32-bit and 64-bit programs share it.
constexpr std::string_view kObjectSuffix = ".lock";
constexpr mode_t kOwnFolderMode = S_IRWXU;
constexpr mode_t kObjectMode = S_IRUSR | S_IWUSR;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kHomeFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kObjectFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr std::size_t kLongestAccountRecord = 1 << 16;
// A place past these is a fallback, which the process tells of.
constexpr int kUsualPlaces = 2;
constexpr std::string_view kHeldMark = "held\n";
constexpr std::string_view kFreeMark = "free\n";
constexpr int kRounds = 4;
constexpr std::chrono::seconds kNameCheckInterval{1};
constexpr std::size_t kForkSlots = 8;
constexpr int kNoSlot = -1;
constexpr int kFreeSlot = 0;
constexpr int kClosedByFork = -1;

struct ModuleState {
  // The objects' descriptors plus one, for the handler of fork to close in the child, which marks the slot
  // kClosedByFork for the object to see. An object that finds no free slot closes its copy at its next lock.
  std::array<std::atomic<int>, kForkSlots> objects{};
  std::atomic<bool> handler_installed = false;
  std::atomic<bool> told_of_fallback = false;
};
constinit ModuleState module;

// The turns of one process's threads. A forked child makes its own: the parent's may be held by a thread
// that the child does not have.
struct Turns {
  explicit Turns(pid_t owning_process) : process(owning_process) {}

  const pid_t process;
  std::mutex guard;
  std::condition_variable released;
  std::thread::id owner;
  unsigned depth = 0;
};

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const Identity&) const = default;
};

// The object file as this process uses it. Only the thread whose turn it is touches it.
struct Object {
  Descriptor folder{-1};
  int file = -1;
  int slot = kNoSlot;
  Identity identity;
  Clock::time_point name_checked;
  Clock::time_point claims_seen;
  pid_t opened_by = 0;
  bool locked = false;
  bool alone = false;  // No place was fit: only the process's threads take turns.
};

// The process's id, asked for once: a system call costs as much as the rest of a take. It is kept in a page
// that a fork leaves zeroed in the child, so that a child made without fork's handlers asks again. Where the
// system has no such pages, it is asked for every time.
class ProcessId {
 public:
  ProcessId() {
    void* page = mmap(nullptr, sizeof(Kept), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    if (madvise(page, sizeof(Kept), MADV_WIPEONFORK) != 0) {
      munmap(page, sizeof(Kept));
      return;
    }
    kept_ = new (page) Kept(0);
  }
  ProcessId(const ProcessId&) = delete;
  ProcessId& operator=(const ProcessId&) = delete;
  ~ProcessId() {
    if (kept_) munmap(kept_, sizeof(Kept));
  }

  pid_t get() const {
    if (!kept_) return getpid();
    pid_t known = kept_->load(std::memory_order_relaxed);
    if (known == 0) kept_->store(known = getpid(), std::memory_order_relaxed);
    return known;
  }

 private:
  using Kept = std::atomic<pid_t>;

  Kept* kept_ = nullptr;
};

struct SharedMutex {
  explicit SharedMutex(const char* mutex_name) : name(std::string(mutex_name).append(kObjectSuffix)) {}

  const std::string name;
  const ProcessId process;
  std::atomic<Turns*> turns = new Turns(process.get());
  Object object;
};

void close_objects_in_child() {
  for (std::atomic<int>& slot : module.objects) {
    if (const int held = slot.load(); held > kFreeSlot) {
      close(held - 1);
      slot = kClosedByFork;
    }
  }
}

int slot_for(int file) {
  for (std::size_t slot = 0; slot < kForkSlots; ++slot) {
    int free = kFreeSlot;
    if (module.objects[slot].compare_exchange_strong(free, file + 1)) return static_cast<int>(slot);
  }
  return kNoSlot;
}

Identity identity_of(const struct stat& status) { return {status.st_dev, status.st_ino}; }

std::optional<Identity> identity_of(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  return identity_of(status);
}

std::optional<Identity> identity_named(int folder, const std::string& name) {
  struct stat status {};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return identity_of(status);
}

// Ours, and nobody else may write it. A file's access list shows in the group bits, so a grant to another
// user there is refused too.
bool is_ours_alone(int descriptor, mode_t type) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && (status.st_mode & S_IFMT) == type && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder is the user's alone, so only the user's processes reach the file. One with a second name could
// be some other file of the user's, which the marks would overwrite.
bool is_usable_object(int file) {
  struct stat status {};
  return fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         status.st_nlink == 1;
}

// Why each place before the one taken was not fit, for the line that tells of a fallback.
class Reasons {
 public:
  void add(std::string_view place, std::string_view why) {
    if (!text_.empty()) text_ += "; ";
    text_.append(place).append(": ").append(why);
  }
  void add_error(std::string_view place) { add(place, std::strerror(errno)); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string beneath(std::string folder, std::string_view name) {
  if (!folder.ends_with('/')) folder += '/';
  return folder.append(name);
}

struct Candidate {
  Descriptor folder{-1};
  std::string path;
};

// Opens a folder without following a link, having made it when `make`, and keeps it if it is ours alone.
Candidate own_folder(int at, const std::string& name, std::string path, bool make, Reasons& reasons) {
  if (make && mkdirat(at, name.c_str(), kOwnFolderMode) != 0 && errno != EEXIST) {
    reasons.add_error(path);
    return {};
  }
  Descriptor folder(openat(at, name.c_str(), kFolderFlags));
  if (!folder) {
    reasons.add(path, errno == ELOOP || errno == ENOTDIR ? "is a link or no folder" : std::strerror(errno));
  } else if (!is_ours_alone(folder.get(), S_IFDIR)) {
    reasons.add(path, "is not the user's alone");
    folder = Descriptor(-1);
  }
  return {std::move(folder), std::move(path)};
}

Candidate runtime_folder(Reasons& reasons) {
  const char* path = std::getenv(kRuntimeFolderVariable);
  if (!path || path[0] != '/') {
    reasons.add(kRuntimeFolderVariable, path ? "is not an absolute path" : "is not set");
    return {};
  }
  return own_folder(AT_FDCWD, path, path, false, reasons);
}

Candidate own_folder_in_home(const std::string& home, Reasons& reasons) {
  const Descriptor folder(open(home.c_str(), kHomeFlags));
  struct stat status {};
  if (!folder || fstat(folder.get(), &status) != 0) {
    reasons.add_error(home);
    return {};
  }
  // One made in another user's home would keep that user from their own.
  const bool own_home = status.st_uid == geteuid();
  struct stat entry {};
  if (!own_home && fstatat(folder.get(), kOwnFolderName, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    reasons.add(home, "belongs to another user");
    return {};
  }
  return own_folder(folder.get(), kOwnFolderName, beneath(home, kOwnFolderName), own_home, reasons);
}

// The home that the password database gives the user; nothing for a uid without an account.
std::optional<std::string> account_home() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> strings(4096);
  int error = 0;
  while ((error = getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &found)) == ERANGE &&
         strings.size() < kLongestAccountRecord) {
    strings.resize(2 * strings.size());
  }
  if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
  return found->pw_dir;
}

Candidate temporary_folder(Reasons& reasons) {
  const std::string path = std::string(kTemporaryFolderPrefix) + std::to_string(geteuid());
  return own_folder(AT_FDCWD, path, path, true, reasons);
}

// The object in the folder, if it can be the mutex: the user's own, and on a file system that keeps locks.
Descriptor open_object(const Candidate& place, const std::string& name, Reasons& reasons) {
  const std::string path = beneath(place.path, name);
  Descriptor file(openat(place.folder.get(), name.c_str(), kObjectFlags, kObjectMode));
  if (!file) {
    reasons.add_error(path);
  } else if (!is_usable_object(file.get())) {
    reasons.add(path, "is not a file of the user's own");
    file = Descriptor(-1);
  } else if (const LockOutcome probe = lock_file(file.get(), FileLock::shared, {Clock::now()});
             probe == LockOutcome::unsupported || probe == LockOutcome::failed) {
    reasons.add(path, "its file system keeps no locks");
    file = Descriptor(-1);
  } else if (probe == LockOutcome::locked) {
    unlock_file(file.get());
  }
  return file;
}

struct Found {
  Candidate place;
  Descriptor file{-1};
  int rank = 0;  // How many places were passed over.
};

Found find_place(const std::string& name, Reasons& reasons) {
  Found found;
  const auto fits = [&](Candidate place) {
    if (place.folder) found.file = open_object(place, name, reasons);
    if (!found.file) ++found.rank;
    found.place = std::move(place);
    return static_cast<bool>(found.file);
  };
  if (fits(runtime_folder(reasons))) return found;

  const char* home = std::getenv(kHomeVariable);
  const bool has_home = home && home[0] == '/';
  if (!has_home) reasons.add(kHomeVariable, home ? "is not an absolute path" : "is not set");
  if (fits(has_home ? own_folder_in_home(home, reasons) : Candidate{})) return found;

  const std::optional<std::string> account = account_home();
  if (!account) reasons.add("uid " + std::to_string(geteuid()), "has no account with a home");
  const bool other_home = account && (!has_home || *account != home);
  if (fits(other_home ? own_folder_in_home(*account, reasons) : Candidate{})) return found;

  if (fits(temporary_folder(reasons))) return found;
  found.place = {};
  return found;
}

void tell_of_fallback(const Found& found, const Reasons& reasons) {
  if (module.told_of_fallback.exchange(true)) return;
  if (found.file) {
    std::fprintf(stderr, "tzelko2: the calls of this user's processes take turns in %s, since %s\n",
                 found.place.path.c_str(), reasons.text().c_str());
  } else {
    std::fprintf(stderr,
                 "tzelko2: the calls of this process take turns only with each other, not with other "
                 "processes, since %s\n",
                 reasons.text().c_str());
  }
}

// Closes the descriptor, unless a handler of fork closed it already or `ours` says that it was closed by
// someone else and its number may be another file's now.
void forget_file(Object& object, bool ours = true) {
  if (object.file < 0) return;
  const bool closed_by_fork =
      object.slot != kNoSlot && module.objects[object.slot].exchange(kFreeSlot) == kClosedByFork;
  if (ours && !closed_by_fork) close(object.file);
  object.file = -1;
  object.slot = kNoSlot;
  object.locked = false;
}

void adopt_file(Object& object, Descriptor file, pid_t process) {
  object.identity = identity_of(file.get()).value_or(Identity{});
  object.file = file.release();
  object.slot = slot_for(object.file);
  object.opened_by = process;
}

// Looks for the object's place again. Returns false when the process is to take turns alone, for now or for
// good.
bool settle(SharedMutex& mutex, pid_t process) {
  Object& object = mutex.object;
  forget_file(object);
  try {
    Reasons reasons;
    Found found = find_place(mutex.name, reasons);
    if (found.rank >= kUsualPlaces) tell_of_fallback(found, reasons);
    object.alone = !found.file;
    if (object.alone) {
      object.folder = Descriptor(-1);
      return false;
    }
    object.folder = std::move(found.place.folder);
    adopt_file(object, std::move(found.file), process);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// After the name was given to another file, or in a forked child.
bool reopen(Object& object, const std::string& name, pid_t process) {
  if (!object.folder) return false;
  Descriptor file(openat(object.folder.get(), name.c_str(), kObjectFlags, kObjectMode));
  if (!file || !is_usable_object(file.get())) return false;
  forget_file(object);
  adopt_file(object, std::move(file), process);
  return true;
}

// A failed write costs at most one call, which is told of a death that did not happen.
void write_mark(int file, std::string_view mark) {
  uninterrupted([&] { return pwrite(file, mark.data(), mark.size(), 0); });
}

WaitResult mark_held(int file) {
  std::array<char, kHeldMark.size()> found{};
  const bool abandoned = uninterrupted([&] { return pread(file, found.data(), found.size(), 0); }) ==
                             static_cast<ssize_t>(found.size()) &&
                         std::string_view(found.data(), found.size()) == kHeldMark;
  write_mark(file, kHeldMark);
  return abandoned ? WaitResult::abandoned : WaitResult::acquired;
}

bool is_still_named(const SharedMutex& mutex) {
  return identity_named(mutex.object.folder.get(), mutex.name) == mutex.object.identity;
}

// Whether the descriptor is still the object's, as the host may have closed every descriptor that it did not
// know of, and the object still has a name, as it has none once it was removed or replaced. Moving it away
// is left to the check of its name, which costs a second call of the system and is made once in a while.
bool is_ours_and_named(const Object& object) {
  struct stat status {};
  return fstat(object.file, &status) == 0 && identity_of(status) == object.identity && status.st_nlink > 0;
}

// Takes the file lock for the thread whose turn it is. A round that finds the object gone, changed or
// refusing locks looks for it again, and the wait goes on from where it was.
WaitResult take_object(SharedMutex& mutex, pid_t process, Clock::time_point deadline) {
  Object& object = mutex.object;
  if (object.opened_by != process) forget_file(object);
  const LockWait wait{deadline, Clock::now(), [&mutex] { return !is_still_named(mutex); },
                      &object.claims_seen};
  for (int round = 1; round <= kRounds; ++round) {
    if (object.alone) return WaitResult::acquired;
    if (object.file < 0 && !reopen(object, mutex.name, process) && !settle(mutex, process)) {
      return WaitResult::acquired;
    }
    if (!is_ours_and_named(object)) {
      forget_file(object, identity_of(object.file) == object.identity);
      continue;
    }
    const LockOutcome outcome = lock_file(object.file, FileLock::exclusive, wait);
    if (outcome == LockOutcome::busy) return WaitResult::timed_out;
    if (outcome == LockOutcome::replaced) {
      forget_file(object);
      continue;
    }
    if (outcome != LockOutcome::locked) {
      object.folder = Descriptor(-1);
      forget_file(object);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (round < kRounds && now - object.name_checked >= kNameCheckInterval) {
      object.name_checked = now;
      if (!is_still_named(mutex)) {
        unlock_file(object.file);
        forget_file(object);
        continue;
      }
    }
    object.locked = true;
    return mark_held(object.file);
  }
  // The files' own locks still keep the words.
  return WaitResult::acquired;
}

void release_object(Object& object) {
  if (!object.locked) return;
  write_mark(object.file, kFreeMark);
  unlock_file(object.file);
  object.locked = false;
}

// The turns of the process; made when `make` in a child that has none yet.
Turns* turns_of(SharedMutex& mutex, pid_t process, bool make) {
  Turns* turns = mutex.turns.load();
  while (turns->process != process) {
    if (!make) return nullptr;
    auto* own = new (std::nothrow) Turns(process);
    if (!own) return nullptr;
    // The parent's are left as they are.
    if (mutex.turns.compare_exchange_strong(turns, own)) return own;
    delete own;
  }
  return turns;
}

SharedMutex& shared_of(void* native) { return *static_cast<SharedMutex*>(native); }

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::open(const char* name) {
  if (!module.handler_installed.exchange(true)) pthread_atfork(nullptr, nullptr, close_objects_in_child);
  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  auto* shared = new SharedMutex(name);
  mutex->native_ = shared;
  settle(*shared, shared->process.get());
  return mutex;
}

NamedMutex::~NamedMutex() {
  if (!native_) return;
  SharedMutex& shared = shared_of(native_);
  const pid_t process = shared.process.get();
  if (shared.object.opened_by == process) release_object(shared.object);
  forget_file(shared.object);
  if (Turns* turns = shared.turns.load(); turns->process == process) delete turns;
  delete &shared;
}

WaitResult NamedMutex::lock(std::chrono::milliseconds limit) {
  SharedMutex& shared = shared_of(native_);
  const Clock::time_point deadline = Clock::now() + limit;
  const pid_t process = shared.process.get();
  Turns* turns = turns_of(shared, process, true);
  if (!turns) return WaitResult::failed;
  const std::thread::id caller = std::this_thread::get_id();
  std::unique_lock guard(turns->guard);
  if (turns->depth > 0 && turns->owner == caller) {
    ++turns->depth;
    return WaitResult::acquired;
  }
  if (!turns->released.wait_until(guard, deadline, [&] { return turns->depth == 0; })) {
    return WaitResult::timed_out;
  }
  turns->owner = caller;
  turns->depth = 1;
  guard.unlock();

  const WaitResult result = take_object(shared, process, deadline);
  if (result == WaitResult::acquired || result == WaitResult::abandoned) return result;
  guard.lock();
  turns->depth = 0;
  turns->released.notify_one();
  return result;
}

bool NamedMutex::unlock() {
  SharedMutex& shared = shared_of(native_);
  Turns* turns = turns_of(shared, shared.process.get(), false);
  if (!turns) return false;
  const std::lock_guard guard(turns->guard);
  if (turns->depth == 0 || turns->owner != std::this_thread::get_id()) return false;
  if (--turns->depth == 0) {
    release_object(shared.object);
    turns->released.notify_one();
  }
  return true;
}

}  // namespace platform
