// The mutex is a robust, process-shared pthread mutex in a small file that the user's processes map. The file
// lives in a folder that only the user can write, so no other user can take its name first, hand us an object
// of their own, or remove it: the runtime folder where the session has one, else a folder of our own in the
// home folder. Every folder and the file itself are opened without following a link, and are checked through
// the descriptor, so what is checked is what is used. Whoever finds the object unfinished sets it up under a
// file lock, which the kernel drops should that process die half way, and so does whoever finds that the
// machine has started again since it was set up.

#include "platform/named_mutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/scope_exit.h"

namespace platform {
namespace {

constexpr const char* kRuntimeFolderVariable = "XDG_RUNTIME_DIR";
constexpr const char* kOwnFolderName = ".tzelko2";
constexpr mode_t kOwnFolderMode = S_IRWXU;
constexpr mode_t kObjectMode = S_IRUSR | S_IWUSR;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The kernel's name for the current boot, as its text gives it.
using BootId = std::array<char, 36>;

struct SharedMutex {
  pthread_mutex_t mutex;
  bool ready;
  BootId boot;  // When it was set up.
};

// A mutex in a file on disk outlives the boot that set it up, and may have been held when the machine went
// down: nobody would ever let go of it. All zero where the system cannot tell.
BootId current_boot() {
  BootId boot{};
  const Descriptor file(open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
  if (file && uninterrupted([&] { return read(file.get(), boot.data(), boot.size()); }) !=
                  static_cast<ssize_t>(boot.size())) {
    boot = {};
  }
  return boot;
}

pthread_mutex_t* mutex_of(void* native) { return &static_cast<SharedMutex*>(native)->mutex; }

// The size is part of the name because 32-bit and 64-bit programs lay the mutex out differently.
std::string object_name(const char* name) {
  return std::string(name) + '.' + std::to_string(sizeof(SharedMutex));
}

// Ours, and nobody else may write it. A file's access list shows in the group bits, so a grant to another
// user there is refused too.
bool is_our_own(int descriptor, mode_t type) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && (status.st_mode & S_IFMT) == type && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Descriptor open_own_folder(const char* path) {
  Descriptor folder(path && path[0] == '/' ? open(path, kFolderFlags) : -1);
  return folder && is_our_own(folder.get(), S_IFDIR) ? std::move(folder) : Descriptor(-1);
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0]) return home;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> strings(4096);
  if (getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &found) != 0 || !found) return {};
  return found->pw_dir;
}

Descriptor open_folder_beneath_home() {
  const Descriptor home = open_own_folder(home_folder().c_str());
  if (!home) return Descriptor(-1);
  // Made by someone else in the meantime, it is checked like any other.
  if (mkdirat(home.get(), kOwnFolderName, kOwnFolderMode) != 0 && errno != EEXIST) return Descriptor(-1);
  Descriptor folder(openat(home.get(), kOwnFolderName, kFolderFlags));
  return folder && is_our_own(folder.get(), S_IFDIR) ? std::move(folder) : Descriptor(-1);
}

Descriptor open_mutex_folder() {
  Descriptor runtime = open_own_folder(std::getenv(kRuntimeFolderVariable));
  return runtime ? std::move(runtime) : open_folder_beneath_home();
}

Descriptor open_object(const char* name) {
  const Descriptor folder = open_mutex_folder();
  if (!folder) return Descriptor(-1);
  Descriptor object(openat(folder.get(), object_name(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                           kObjectMode));
  return object && is_our_own(object.get(), S_IFREG) ? std::move(object) : Descriptor(-1);
}

bool initialise(SharedMutex& shared, const BootId& boot) {
  shared.boot = boot;
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  shared.ready = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                 pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                 pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                 pthread_mutex_init(&shared.mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return shared.ready;
}

timespec deadline_after(std::chrono::milliseconds limit) {
  using namespace std::chrono;
  const nanoseconds deadline = system_clock::now().time_since_epoch() + limit;
  return {static_cast<time_t>(deadline / seconds(1)), static_cast<long>((deadline % seconds(1)).count())};
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::open(const char* name) {
  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  const Descriptor object = open_object(name);
  if (!object) return nullptr;

  if (uninterrupted([&] { return flock(object.get(), LOCK_EX); }) != 0) return nullptr;
  // The mapping keeps the file open, so closing the descriptor would not drop the lock.
  const ScopeExit unlock([&] { flock(object.get(), LOCK_UN); });

  // Allocating, rather than just setting the size, turns a full file system into an error instead of SIGBUS.
  if (posix_fallocate(object.get(), 0, sizeof(SharedMutex)) != 0) return nullptr;
  void* memory = mmap(nullptr, sizeof(SharedMutex), PROT_READ | PROT_WRITE, MAP_SHARED, object.get(), 0);
  if (memory == MAP_FAILED) return nullptr;
  mutex->native_ = memory;

  auto& shared = *static_cast<SharedMutex*>(memory);
  const BootId boot = current_boot();
  if ((!shared.ready || shared.boot != boot) && !initialise(shared, boot)) return nullptr;
  return mutex;
}

NamedMutex::~NamedMutex() {
  if (native_) munmap(native_, sizeof(SharedMutex));
}

WaitResult NamedMutex::lock(std::chrono::milliseconds limit) {
  int result = pthread_mutex_trylock(mutex_of(native_));
  if (result == EBUSY) {
    const timespec deadline = deadline_after(limit);
    result = pthread_mutex_timedlock(mutex_of(native_), &deadline);
  }
  switch (result) {
    case 0:
      return WaitResult::acquired;
    case EOWNERDEAD:
      pthread_mutex_consistent(mutex_of(native_));
      return WaitResult::abandoned;
    case ETIMEDOUT:
      return WaitResult::timed_out;
    default:
      return WaitResult::failed;
  }
}

bool NamedMutex::unlock() { return pthread_mutex_unlock(mutex_of(native_)) == 0; }

}  // namespace platform
