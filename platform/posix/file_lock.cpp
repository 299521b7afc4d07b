#include "platform/posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <limits>

#include "platform/retry.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A waiter claims the next turn after this long, and the claims of others hold it back for at most the
// second: a claim whose owner cannot use it, such as one that a forked child keeps, must not stop everyone.
constexpr auto kPatience = 20ms;
constexpr auto kLongestDeference = 1s;
// Short, since a lock is often held for a moment only, and every waiter is always soon there to take it.
constexpr Pauses kLockPauses{100us, 4ms};
constexpr off_t kTurnByte = std::numeric_limits<off_t>::max() - 1;

struct flock turn_claim(short type) {
  struct flock claim {};
  claim.l_type = type;
  claim.l_whence = SEEK_SET;
  claim.l_start = kTurnByte;
  claim.l_len = 1;
  return claim;
}

// One waiter at a time holds the claim. It takes write access, which is also what an exclusive lock is
// wanted for.
bool claim_turn(int descriptor) {
  struct flock claim = turn_claim(F_WRLCK);
  return fcntl(descriptor, F_OFD_SETLK, &claim) == 0;
}

void give_up_turn(int descriptor) {
  struct flock claim = turn_claim(F_UNLCK);
  fcntl(descriptor, F_OFD_SETLK, &claim);
}

// Our own claim does not count: an open file description does not conflict with itself.
bool another_has_turn(int descriptor) {
  struct flock claim = turn_claim(F_WRLCK);
  return fcntl(descriptor, F_OFD_GETLK, &claim) == 0 && claim.l_type != F_UNLCK;
}

LockOutcome outcome_of_refusal(int error) {
  if (error == EWOULDBLOCK || error == EINTR) return LockOutcome::busy;
  if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return LockOutcome::unsupported;
  return LockOutcome::failed;
}

}  // namespace

LockOutcome lock_file(int descriptor, FileLock kind, const LockWait& wait) {
  const int operation = (kind == FileLock::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const Clock::time_point start = Clock::now();
  bool has_turn = false;
  bool first_try = true;
  LockOutcome outcome = LockOutcome::busy;
  retry_until(
      wait.deadline,
      [&] {
        if (!first_try && wait.is_replaced && wait.is_replaced()) {
          outcome = LockOutcome::replaced;
          return Attempt::done;
        }
        const Clock::time_point now = Clock::now();
        if (!has_turn && kind == FileLock::exclusive && now - wait.since >= kPatience)
          has_turn = claim_turn(descriptor);
        // None was there lately, so any made since is at most that old.
        const bool none_lately = wait.claims_seen && first_try && now - *wait.claims_seen < kPatience;
        first_try = false;
        const bool looks = !has_turn && !none_lately && now - start < kLongestDeference;
        const bool defers = looks && another_has_turn(descriptor);
        if (wait.claims_seen && looks && !defers) *wait.claims_seen = now;
        if (defers) return Attempt::busy;
        outcome = flock(descriptor, operation) == 0 ? LockOutcome::locked : outcome_of_refusal(errno);
        return outcome == LockOutcome::busy ? Attempt::busy : Attempt::done;
      },
      kLockPauses);
  if (has_turn) give_up_turn(descriptor);
  return outcome;
}

void unlock_file(int descriptor) { flock(descriptor, LOCK_UN); }

}  // namespace platform
