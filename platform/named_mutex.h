#pragma once

#include <chrono>
#include <memory>

namespace platform {

enum class WaitResult {
  acquired,
  abandoned,  // The last owner ended while holding the mutex. The caller holds it now.
  timed_out,
  failed,
};

// A recursive mutex that the processes of one user share by name, and that no other user can reach. On POSIX,
// taking and releasing it make no system call unless somebody waits.
class NamedMutex {
 public:
  // Opens the mutex of an ASCII name, creating it when it is new. Returns null on failure, and on POSIX also
  // when neither the runtime folder (XDG_RUNTIME_DIR) nor the home folder is the user's own and closed to
  // others' writing, or when the object found there is not.
  static std::unique_ptr<NamedMutex> open(const char* name);

  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  WaitResult lock(std::chrono::milliseconds limit);
  // Returns false when the calling thread is not the owner.
  bool unlock();

 private:
  NamedMutex() = default;

  void* native_ = nullptr;
};

}  // namespace platform
