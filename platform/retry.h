// Waiting for what another process holds, without a way to be woken when it lets go.

#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

enum class Attempt { done, busy, failed };

// Repeats the attempt while it finds the thing busy, with pauses that grow from a millisecond, so that a
// short hold costs little and a long one few tries. Returns whether it was done before the deadline.
template <class Try>
bool retry_until(std::chrono::steady_clock::time_point deadline, Try attempt) {
  using namespace std::chrono_literals;
  constexpr std::chrono::milliseconds kLongestPause = 32ms;
  for (std::chrono::milliseconds pause = 1ms;; pause = std::min(2 * pause, kLongestPause)) {
    const Attempt result = attempt();
    if (result != Attempt::busy) return result == Attempt::done;
    if (std::chrono::steady_clock::now() + pause > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace platform
