#include "platform/named_mutex.h"

#include <windows.h>

namespace platform {

std::unique_ptr<NamedMutex> NamedMutex::open(const char* name) {
  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  mutex->native_ = CreateMutexA(nullptr, FALSE, name);
  if (!mutex->native_) return nullptr;
  return mutex;
}

NamedMutex::~NamedMutex() {
  if (native_) CloseHandle(native_);
}

WaitResult NamedMutex::lock(std::chrono::milliseconds limit) {
  switch (WaitForSingleObject(native_, static_cast<DWORD>(limit.count()))) {
    case WAIT_OBJECT_0:
      return WaitResult::acquired;
    case WAIT_ABANDONED:
      return WaitResult::abandoned;
    case WAIT_TIMEOUT:
      return WaitResult::timed_out;
    default:
      return WaitResult::failed;
  }
}

bool NamedMutex::unlock() { return ReleaseMutex(native_) != FALSE; }

}  // namespace platform
