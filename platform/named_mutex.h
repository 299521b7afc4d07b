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

// A recursive mutex that the processes of one user share by name, and that no other user can reach. On POSIX
// it lives in the first place that is the user's alone, and belongs to the process where there is none; the
// standard error is told once when it falls back past the runtime folder and the home. A take that does not
// wait calls the system only where the processes of a place cannot share memory.
class NamedMutex {
 public:
  // Opens the mutex of an ASCII name, creating it when it is new. Returns null on failure: on Windows, when
  // another user made the name first. Waits for nothing: on POSIX, what cannot be set up at once is set up by
  // the first take, within its limit. Throws std::bad_alloc.
  static std::unique_ptr<NamedMutex> open(const char* name);

  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  // `waited`, when given, is how long the take waited: zero, without a look at the clock, when it did not.
  WaitResult lock(std::chrono::milliseconds limit, std::chrono::steady_clock::duration* waited = nullptr);
  // Returns false when the calling thread is not the owner.
  bool unlock();

 private:
  NamedMutex() = default;

  void* native_ = nullptr;
};

}  // namespace platform
