// The header promises every call an answer after at most kLongestCallWait of waiting for other processes,
// however many things it waits for on the way: the mutex, and then the locks of the lists that it reads and
// changes. Calls take turns, so the count is kept for the one call in progress.

#pragma once

#include <chrono>

namespace speller {

inline constexpr std::chrono::milliseconds kLongestCallWait{50000};

// Counts the waits of one call of the host's, from the time that it has waited for its turn, the first call's
// setting up of the mutex included. A call made from inside another, as from the dialog's message loop, has
// its turn already and counts its own waits from nothing; they do not count toward the outer call's. Made and
// destroyed under the mutex.
class CallWaits {
 public:
  explicit CallWaits(std::chrono::steady_clock::duration waited_for_turn);
  CallWaits(const CallWaits&) = delete;
  CallWaits& operator=(const CallWaits&) = delete;
  ~CallWaits();

  // What the call may still wait.
  std::chrono::milliseconds left() const;
  void Count(std::chrono::steady_clock::duration waited) { waited_ += waited; }

  // Whether the call was made from inside another.
  bool is_inner() const { return outer_ != nullptr; }
  // Set by a call that gave its turn back and could not have it again.
  bool turn_lost = false;

  // While a call gives its turn back, the calls that run meanwhile are none of its own: it takes its count
  // with it, and puts it back once it has the turn again. Both under the mutex.
  static CallWaits* SetAside();
  static void PutBack(CallWaits* waits);

 private:
  CallWaits* outer_;
  std::chrono::steady_clock::duration waited_;
};

// One wait of at most `wanted`, and of no more than the call in progress has left; counted when it ends, for
// the call that made it, even when the call has given its turn back meanwhile.
class CallWait {
 public:
  explicit CallWait(std::chrono::milliseconds wanted);
  CallWait(const CallWait&) = delete;
  CallWait& operator=(const CallWait&) = delete;
  ~CallWait();

  std::chrono::milliseconds limit() const { return limit_; }

 private:
  CallWaits* waits_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::milliseconds limit_;
};

}  // namespace speller
