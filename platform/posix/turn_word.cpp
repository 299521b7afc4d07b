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

#include "platform/posix/turn_claim.h"
#include "platform/retry.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kFirstLifeCheck = 1ms;
constexpr auto kLifeCheckInterval = 20ms;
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

class Waiter {
 public:
  Waiter(const Taker& taker, Clock::time_point start) : taker_(taker), start_(start) {}

  // Whether the token's process was seen to have died. Its own process's threads never die alone. Asked a
  // millisecond into the wait, and then now and again: a sleeper is woken by a release, not by a death.
  bool saw_die(Token token, Clock::time_point& last_asked, Clock::time_point now) {
    if (!taker_.shared() || token == taker_.token || now - start_ < kFirstLifeCheck ||
        now - last_asked < kLifeCheckInterval) {
      return false;
    }
    last_asked = now;
    return has_file() && !is_token_alive(taker_.lives, token, *taker_.self);
  }

  // Whether the descriptor of the tokens' file was found to be another file's: a waiter that asked it would
  // take the locks that it lacks for deaths.
  bool lost_file() const { return lost_file_; }

 private:
  bool has_file() {
    lost_file_ = lost_file_ || identity_of(taker_.lives) != taker_.file;
    return !lost_file_;
  }

  const Taker& taker_;
  const Clock::time_point start_;
  bool lost_file_ = false;
};

// The claims on the word's next turn, kept beside it. A live token is all that the word tells of a claimant,
// which may be stopped, so every waiter holds back for it no longer than a claim's life.
class WordClaims {
 public:
  WordClaims(TurnWord& turn, Token token, Waiter& waiter) : turn_(turn), token_(token), waiter_(waiter) {}

  bool claim(bool held) {
    Token none = kNoToken;
    return held || turn_.claim.compare_exchange_strong(none, token_);
  }

  void give_up() {
    Token own = token_;
    turn_.claim.compare_exchange_strong(own, kNoToken);
  }

  // A claim whose owner died goes.
  bool holds_back(Clock::time_point now, Clock::duration waited) {
    Token claimant = turn_.claim.load(std::memory_order_relaxed);
    if (claimant == kNoToken || claimant == token_ || waited >= kClaimLife) return false;
    if (!waiter_.saw_die(claimant, last_asked_, now)) return true;
    turn_.claim.compare_exchange_strong(claimant, kNoToken);
    return false;
  }

 private:
  TurnWord& turn_;
  const Token token_;
  Waiter& waiter_;
  Clock::time_point last_asked_;
};

}  // namespace

TurnOutcome wait_for_turn(TurnWord& turn, const Taker& taker, Clock::time_point deadline,
                          const std::function<bool()>& stop) {
  const Clock::time_point start = Clock::now();
  Waiter waiter(taker, start);
  WordClaims claims(turn, taker.token, waiter);
  TurnClaim claim(claims, start);
  Clock::time_point holder_asked;
  // Whoever takes the turn after a wait sets the low bit: others may still be asleep.
  const std::uint32_t taken = taker.token << 1 | kSleepers;
  for (std::chrono::microseconds pause = kSleeps.first;;) {
    const Clock::time_point now = Clock::now();
    claim.keep(now);
    std::uint32_t seen = turn.word.load(std::memory_order_relaxed);
    const bool deferring = seen == 0 && claim.defers(now);
    if (seen == 0 && !deferring) {
      if (turn.word.compare_exchange_strong(seen, taken)) return TurnOutcome::taken;
      continue;
    }
    if (seen != 0 && waiter.saw_die(holder_of(seen), holder_asked, now)) {
      if (turn.word.compare_exchange_strong(seen, taken)) return TurnOutcome::abandoned;
      continue;
    }
    if (waiter.lost_file()) return TurnOutcome::stopped;
    if (seen != 0 && (seen & kSleepers) == 0 && !turn.word.compare_exchange_strong(seen, seen | kSleepers))
      continue;
    if (now >= deadline) return TurnOutcome::timed_out;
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
