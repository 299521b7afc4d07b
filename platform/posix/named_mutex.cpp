// The mutex is a robust, process-shared pthread mutex in a shared-memory object that only its user can open.
// Whoever finds the object unfinished sets it up under a file lock, which the kernel drops should that
// process die half way.

#include "platform/named_mutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <string>

#include "platform/posix/descriptor.h"
#include "platform/scope_exit.h"

namespace platform {
namespace {

struct SharedMutex {
  pthread_mutex_t mutex;
  bool ready;
};

pthread_mutex_t* mutex_of(void* native) { return &static_cast<SharedMutex*>(native)->mutex; }

// The size is part of the name because 32-bit and 64-bit programs lay the mutex out differently.
std::string object_name(const char* name) {
  return std::string("/") + name + '.' + std::to_string(geteuid()) + '.' +
         std::to_string(sizeof(SharedMutex));
}

bool is_private(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && status.st_uid == geteuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool initialise(SharedMutex& shared) {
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
  const Descriptor object(shm_open(object_name(name).c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR));
  if (!object || !is_private(object.get())) return nullptr;

  if (uninterrupted([&] { return flock(object.get(), LOCK_EX); }) != 0) return nullptr;
  // The mapping keeps the file open, so closing the descriptor would not drop the lock.
  const ScopeExit unlock([&] { flock(object.get(), LOCK_UN); });

  // Allocating, rather than just setting the size, turns a full file system into an error instead of SIGBUS.
  if (posix_fallocate(object.get(), 0, sizeof(SharedMutex)) != 0) return nullptr;
  void* memory = mmap(nullptr, sizeof(SharedMutex), PROT_READ | PROT_WRITE, MAP_SHARED, object.get(), 0);
  if (memory == MAP_FAILED) return nullptr;
  mutex->native_ = memory;

  auto& shared = *static_cast<SharedMutex*>(memory);
  if (!shared.ready && !initialise(shared)) return nullptr;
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
