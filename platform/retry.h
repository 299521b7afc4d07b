// Waiting for what another process holds, without a way to be woken when it lets go.

#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

enum class Attempt { done, busy, failed };

// The pauses between tries grow from the first to the longest, so that a short hold costs little and a long
// one few tries.
struct Pauses {
  std::chrono::microseconds first;
  std::chrono::microseconds longest;

  std::chrono::microseconds after(std::chrono::microseconds pause) const {
    return std::min(2 * pause, longest);
  }
};

// For what others hold while they change a file.
inline constexpr Pauses kPausesForChanges{std::chrono::milliseconds(1), std::chrono::milliseconds(32)};

// Repeats the attempt while it finds the thing busy. Returns whether it was done before the deadline.
template <class Try>
bool retry_until(std::chrono::steady_clock::time_point deadline, Try attempt,
                 Pauses pauses = kPausesForChanges) {
  for (std::chrono::microseconds pause = pauses.first;; pause = pauses.after(pause)) {
    const Attempt result = attempt();
    if (result != Attempt::busy) return result == Attempt::done;
    if (std::chrono::steady_clock::now() + pause > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace platform
