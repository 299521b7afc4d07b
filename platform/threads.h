#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

// A lock within one process that its owner may enter again. A free lock is taken by one atomic exchange, and
// given back by another, with no call into the system; a thread that finds it held sleeps until it is given
// back, and only then does giving it back wake anyone.
//
// The sleep is on a condition variable, not on the atomic itself: where the system has no wait on an address,
// as on Windows, the C++ runtime's atomic wait can miss a wake-up and leave a thread asleep for good.
class CriticalSection {
 public:
  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    // Only this thread stores its own id, so the id is seen only while this thread holds the lock.
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    int free = kFree;
    if (!state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire)) WaitForTurn();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kAwaited) WakeOne();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kAwaited = 2;  // Held, and some thread may be waiting for it.

  // Taken as awaited, since whether others wait as well can no longer be told. A waiter marks the lock
  // awaited and falls asleep under `sleep_`, so a wake-up, which takes `sleep_` first, finds it asleep.
  [[gnu::noinline, gnu::cold]] void WaitForTurn() {
    std::unique_lock guard(sleep_);
    while (state_.exchange(kAwaited, std::memory_order_acquire) != kFree) woken_.wait(guard);
  }

  [[gnu::noinline, gnu::cold]] void WakeOne() {
    const std::lock_guard guard(sleep_);
    woken_.notify_one();
  }

  std::atomic<int> state_{kFree};
  std::atomic<std::thread::id> owner_{};
  std::uint32_t depth_ = 0;  // Entries of the owner not yet left.
  std::mutex sleep_;
  std::condition_variable woken_;
};

inline void sleep_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

}  // namespace platform
