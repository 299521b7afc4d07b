#include "speller/library_state.h"

#include <atomic>
#include <exception>
#include <limits>

#include "engine/lexicons.h"
#include "platform/named_mutex.h"
#include "speller/handles.h"

namespace speller {
namespace {

constexpr const char* kMutexName = "Morva_Mutex";
constexpr int kUnloading = std::numeric_limits<int>::min();

struct LibraryState {
  std::atomic<platform::NamedMutex*> mutex = nullptr;
  // Calls in progress, plus kUnloading while the library cleans up. That also happens when the process exits,
  // when the host's other threads may well be running.
  std::atomic<int> calls = 0;
  unsigned network_users = 0;
};
constinit LibraryState state;

platform::NamedMutex* OpenMutex() {
  platform::NamedMutex* known = state.mutex;
  if (known) return known;
  try {
    std::unique_ptr opened = platform::NamedMutex::open(kMutexName);
    // Another thread may have been quicker.
    return state.mutex.compare_exchange_strong(known, opened.get()) ? opened.release() : known;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

#ifdef _WIN32
// MinGW keeps the record in emulated thread-local storage, allocated when a thread first asks for it. The
// library asks for it in the thread that loads it and in each one started after; threads that were running
// before get no word of the loading, and ask at each call. The runtime declares the question pure, so the
// answer has to be kept for the call to stay.
void MakeExceptionRecord() { [[maybe_unused]] const volatile int uncaught = std::uncaught_exceptions(); }
#endif

// Every call begins here, and at a cache line, so that code elsewhere in the library that grows or shrinks
// does not make the take cost more, as it did by a fifth.
[[gnu::aligned(64)]] bool AcquireSpellerMutex(std::chrono::steady_clock::duration* waited,
                                              std::chrono::milliseconds limit) {
  platform::NamedMutex* mutex = OpenMutex();
  if (!mutex) return false;
  const platform::WaitResult result = mutex->lock(limit, waited);
  if (result == platform::WaitResult::abandoned) mutex->unlock();
  return result == platform::WaitResult::acquired;
}

bool ReleaseSpellerMutex() {
  platform::NamedMutex* mutex = state.mutex;
  return mutex && mutex->unlock();
}

HostCall::HostCall() {
  MakeExceptionRecord();
  std::chrono::steady_clock::duration waited{};
  if (state.calls++ >= 0 && AcquireSpellerMutex(&waited)) waits_.emplace(waited);
}

HostCall::~HostCall() {
  if (waits_) {
    const bool has_turn = !waits_->turn_lost;
    waits_.reset();
    if (has_turn) ReleaseSpellerMutex();
  }
  --state.calls;
}

bool WaitWithoutTurn(const std::function<void()>& wait) {
  CallWaits* const waits = CallWaits::SetAside();
  // Work that counts its waits without having taken the turn has none to give back.
  if (!waits || waits->is_inner() || !ReleaseSpellerMutex()) {
    CallWaits::PutBack(waits);
    wait();
    return true;
  }
  wait();
  std::chrono::steady_clock::duration waited{};
  const bool back = AcquireSpellerMutex(&waited, waits->left());
  waits->Count(waited);
  waits->turn_lost = !back;
  if (back) CallWaits::PutBack(waits);
  return back;
}

bool AddSessionRef() { return ++state.network_users == 1; }

bool ReleaseSessionRef() {
  if (state.network_users > 0) --state.network_users;
  return state.network_users == 0;
}

void ReleaseLexicons() {
  if (ReleaseSessionRef()) UnloadLexicons();
}

void OnLibraryLoaded() { state.network_users = 0; }

void OnLibraryUnloading() {
  if (int idle = 0; !state.calls.compare_exchange_strong(idle, kUnloading)) return;
  Handles() = {};
  UnloadLexicons();
  state.network_users = 0;
  delete state.mutex.exchange(nullptr);
  state.calls -= kUnloading;
}

}  // namespace speller
