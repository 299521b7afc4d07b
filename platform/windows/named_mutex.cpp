// The mutex is made in the session's own namespace. Should a mutex of that name exist already, it is used
// only when it belongs to this user: one that another user made first would let them hold our calls.

#include "platform/named_mutex.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <memory>
#include <new>
#include <string>

namespace platform {
namespace {

constexpr const char* kSessionNamespace = "Local\\";

// A piece of the process's token: who the user is, or whom the objects that it makes belong to.
template <class Piece>
std::unique_ptr<std::byte[]> token_piece(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::unique_ptr<std::byte[]> piece(size >= sizeof(Piece) ? new (std::nothrow) std::byte[size] : nullptr);
  if (piece && !GetTokenInformation(token, kind, piece.get(), size, &size)) piece.reset();
  CloseHandle(token);
  return piece;
}

bool is_our_own(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const auto user = token_piece<TOKEN_USER>(TokenUser);
  const auto default_owner = token_piece<TOKEN_OWNER>(TokenOwner);
  // Windows gives every object an owner; a system that records none, as Wine, has nobody to tell apart.
  const bool ours =
      !owner || (user && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid)) ||
      (default_owner && EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(default_owner.get())->Owner));
  LocalFree(descriptor);
  return ours;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::open(const char* name) {
  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  mutex->native_ = CreateMutexA(nullptr, FALSE, (kSessionNamespace + std::string(name)).c_str());
  if (!mutex->native_) return nullptr;
  if (GetLastError() == ERROR_ALREADY_EXISTS && !is_our_own(mutex->native_)) return nullptr;
  return mutex;
}

NamedMutex::~NamedMutex() {
  if (native_) CloseHandle(native_);
}

WaitResult NamedMutex::lock(std::chrono::milliseconds limit, std::chrono::steady_clock::duration* waited) {
  if (waited) *waited = std::chrono::steady_clock::duration::zero();
  // The clock is read only for a take that has to wait.
  DWORD outcome = WaitForSingleObject(native_, 0);
  if (outcome == WAIT_TIMEOUT && limit.count() > 0) {
    const auto start = std::chrono::steady_clock::now();
    outcome = WaitForSingleObject(native_, static_cast<DWORD>(limit.count()));
    if (waited) *waited = std::chrono::steady_clock::now() - start;
  }
  switch (outcome) {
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
