#include "platform/posix/turn_word.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <thread>

#include "platform/retry.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A holder is asked after about a millisecond whether it still lives, and then now and again: a sleeper is
// woken by a release, not by a death.
constexpr auto kFirstLifeCheck = 1ms;
constexpr auto kLifeCheckInterval = 20ms;
constexpr auto kPatience = 20ms;
constexpr auto kLongestDeference = 1s;
// A sleeper is woken when the turn is given back, so these only bound how late it sees a death or its
// deadline.
constexpr Pauses kSleeps{1ms, 50ms};
constexpr std::chrono::microseconds kDeferencePause = 1ms;
constexpr std::uint32_t kSleepers = 1;
// Wakes and sleeps with processes that share the word.
constexpr Taker kAnyProcess{.token = kNoToken, .lives = 0, .self = nullptr};

std::uint32_t* address_of(std::atomic<std::uint32_t>& word) {
  return reinterpret_cast<std::uint32_t*>(&word);
}

int futex_operation(int operation, const Taker& taker) {
  return taker.shared() ? operation : operation | FUTEX_PRIVATE_FLAG;
}

void sleep_on(std::atomic<std::uint32_t>& word, std::uint32_t expected, const Taker& taker,
              Clock::duration longest) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(longest);
  const timespec timeout{.tv_sec = static_cast<time_t>(seconds.count()),
                         .tv_nsec = static_cast<long>(std::chrono::nanoseconds(longest - seconds).count())};
  syscall(SYS_futex, address_of(word), futex_operation(FUTEX_WAIT, taker), expected, &timeout, nullptr, 0);
}

void wake(std::atomic<std::uint32_t>& word, int count, const Taker& taker) {
  syscall(SYS_futex, address_of(word), futex_operation(FUTEX_WAKE, taker), count, nullptr, nullptr, 0);
}

// The waiter's claim on the next turn, given up whichever way the wait ends.
class Claim {
 public:
  Claim(TurnWord& turn, Token token) : turn_(turn), token_(token) {}
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim() {
    Token own = token_;
    if (made_) turn_.claim.compare_exchange_strong(own, kNoToken);
  }

  void make() {
    Token none = kNoToken;
    made_ = made_ || turn_.claim.compare_exchange_strong(none, token_);
  }

 private:
  TurnWord& turn_;
  Token token_;
  bool made_ = false;
};

class Waiter {
 public:
  Waiter(TurnWord& turn, const Taker& taker) : turn_(turn), taker_(taker) {}

  // Whether another waiter's claim keeps this one back from a free turn. A claim whose owner died goes; the
  // owner is asked about as the holder is, now and again.
  bool defers(Clock::time_point now) {
    Token claimant = turn_.claim.load(std::memory_order_relaxed);
    if (claimant == kNoToken || claimant == taker_.token || now - start_ >= kLongestDeference) return false;
    if (!taker_.shared() || now - start_ < kFirstLifeCheck) return true;
    if (claimant == claimant_seen_alive_ && now - last_claim_check_ < kLifeCheckInterval) return true;
    last_claim_check_ = now;
    if (!has_file() || is_token_alive(taker_.lives, claimant, *taker_.self)) {
      claimant_seen_alive_ = claimant;
      return true;
    }
    turn_.claim.compare_exchange_strong(claimant, kNoToken);
    return false;
  }

  // Whether the holder of the word seen died in its turn. Its own process's threads never die alone.
  bool holder_died(std::uint32_t seen, Clock::time_point now) {
    const Token holder = holder_of(seen);
    if (!taker_.shared() || holder == taker_.token || now - start_ < kFirstLifeCheck ||
        now - last_life_check_ < kLifeCheckInterval) {
      return false;
    }
    last_life_check_ = now;
    return has_file() && !is_token_alive(taker_.lives, holder, *taker_.self);
  }

  // Whether the descriptor of the tokens' file was found to be another file's: a waiter that asked it would
  // take the locks that it lacks for deaths.
  bool lost_file() const { return lost_file_; }

  Clock::duration waited(Clock::time_point now) const { return now - start_; }

 private:
  bool has_file() {
    lost_file_ = lost_file_ || identity_of(taker_.lives) != taker_.file;
    return !lost_file_;
  }

  TurnWord& turn_;
  const Taker& taker_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point last_life_check_;
  Token claimant_seen_alive_ = kNoToken;
  Clock::time_point last_claim_check_;
  bool lost_file_ = false;
};

}  // namespace

TurnOutcome wait_for_turn(TurnWord& turn, const Taker& taker, Clock::time_point deadline,
                          const std::function<bool()>& stop) {
  Waiter waiter(turn, taker);
  Claim claim(turn, taker.token);
  // Whoever takes the turn after a wait sets the low bit: others may still be asleep.
  const std::uint32_t taken = taker.token << 1 | kSleepers;
  for (std::chrono::microseconds pause = kSleeps.first;;) {
    const Clock::time_point now = Clock::now();
    std::uint32_t seen = turn.word.load(std::memory_order_relaxed);
    const bool deferring = seen == 0 && waiter.defers(now);
    if (seen == 0 && !deferring) {
      if (turn.word.compare_exchange_strong(seen, taken)) return TurnOutcome::taken;
      continue;
    }
    if (seen != 0 && waiter.holder_died(seen, now)) {
      if (turn.word.compare_exchange_strong(seen, taken)) return TurnOutcome::abandoned;
      continue;
    }
    if (waiter.lost_file()) return TurnOutcome::stopped;
    if (seen != 0 && (seen & kSleepers) == 0 && !turn.word.compare_exchange_strong(seen, seen | kSleepers))
      continue;
    if (now >= deadline) return TurnOutcome::timed_out;
    if (waiter.waited(now) >= kPatience) claim.make();
    const Clock::duration left = deadline - now;
    if (deferring) {
      std::this_thread::sleep_for(std::min<Clock::duration>(kDeferencePause, left));
    } else {
      sleep_on(turn.word, seen | kSleepers, taker, std::min<Clock::duration>(pause, left));
      pause = kSleeps.after(pause);
    }
    if (stop && stop()) return TurnOutcome::stopped;
  }
}

void give_turn(TurnWord& turn, const Taker& taker) {
  std::uint32_t seen = turn.word.load(std::memory_order_relaxed);
  // A waiter that took the turn, sure that its holder had died, has it now.
  do {
    if (holder_of(seen) != taker.token) return;
  } while (!turn.word.compare_exchange_weak(seen, 0, std::memory_order_release, std::memory_order_relaxed));
  if ((seen & kSleepers) != 0) wake(turn.word, 1, taker);
}

void wake_all(TurnWord& turn) { wake(turn.word, INT_MAX, kAnyProcess); }

void wait_until_given_back(TurnWord& turn, Clock::time_point deadline) {
  for (std::chrono::microseconds pause = kSleeps.first;; pause = kSleeps.after(pause)) {
    std::uint32_t seen = turn.word.load();
    if (seen == 0) return;
    if ((seen & kSleepers) == 0 && !turn.word.compare_exchange_strong(seen, seen | kSleepers)) continue;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return;
    sleep_on(turn.word, seen | kSleepers, kAnyProcess, std::min<Clock::duration>(pause, deadline - now));
  }
}

}  // namespace platform
