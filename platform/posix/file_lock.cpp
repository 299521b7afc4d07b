#include "platform/posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <limits>

#include "platform/posix/turn_claim.h"
#include "platform/retry.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Short, since a lock is often held for a moment only, and every waiter is always soon there to take it.
constexpr Pauses kLockPauses{100us, 4ms};
constexpr off_t kClaimByte = std::numeric_limits<off_t>::max() - 1;
// The pulse's range lies just below the claim's byte, so that one unlock gives up the whole claim.
constexpr off_t kPulseSlots = 1 << 16;
constexpr off_t kPulseStart = kClaimByte - kPulseSlots;
constexpr std::chrono::milliseconds kPulseStep = 100ms;
// A pulse that has not moved for a claim's life is one that its owner no longer moves. It is counted both
// ways, for clocks that differ a little between the machines that share a file system.
constexpr off_t kStillSteps = std::chrono::milliseconds(kClaimLife) / kPulseStep;

bool set_range_lock(int descriptor, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

// The place of the pulse just now, by the time of day, which every process of the machine shares.
off_t pulse_now() {
  const auto steps = std::chrono::system_clock::now().time_since_epoch() / kPulseStep;
  return static_cast<off_t>((steps % kPulseSlots + kPulseSlots) % kPulseSlots);
}

// The claims on a file's next turn: a lock on the claim's byte, which one waiter at a time can hold, and its
// pulse, which shows that its owner still waits.
class FileClaims {
 public:
  explicit FileClaims(int descriptor) : descriptor_(descriptor) {}

  bool claim(bool held) {
    const off_t pulse = pulse_now();
    if (held && pulse == pulse_) return true;
    if (!held && !set_range_lock(descriptor_, F_WRLCK, kClaimByte, 1)) return false;
    if (set_range_lock(descriptor_, F_WRLCK, kPulseStart + pulse, 1)) {
      if (held) set_range_lock(descriptor_, F_UNLCK, kPulseStart + pulse_, 1);
      pulse_ = pulse;
      return true;
    }
    if (!held) set_range_lock(descriptor_, F_UNLCK, kClaimByte, 1);
    return held;
  }

  void give_up() { set_range_lock(descriptor_, F_UNLCK, kPulseStart, kPulseSlots + 1); }

  // Whether another waiter's pulse still moves, however long this one has waited. A probe for reading meets
  // only write locks.
  bool holds_back(Clock::time_point, Clock::duration) const {
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kPulseStart;
    probe.l_len = kPulseSlots;
    if (fcntl(descriptor_, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return false;
    // A lock that begins elsewhere, as one on the whole file, is nobody's pulse.
    if (probe.l_start < kPulseStart || probe.l_start >= kClaimByte) return false;
    const off_t age = (pulse_now() - (probe.l_start - kPulseStart) + kPulseSlots) % kPulseSlots;
    return age <= kStillSteps || age >= kPulseSlots - kStillSteps;
  }

 private:
  int descriptor_;
  off_t pulse_ = -1;
};

LockOutcome outcome_of_refusal(int error) {
  if (error == EWOULDBLOCK || error == EINTR) return LockOutcome::busy;
  if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return LockOutcome::unsupported;
  return LockOutcome::failed;
}

}  // namespace

LockOutcome lock_file(int descriptor, FileLock kind, const LockWait& wait) {
  const int operation = (kind == FileLock::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  FileClaims claims(descriptor);
  TurnClaim claim(claims, wait.since);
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
        if (kind == FileLock::exclusive) claim.keep(now);
        // None was there lately, so any made since is at most that old.
        const bool none_lately = wait.claims_seen && first_try && now - *wait.claims_seen < kClaimPatience;
        first_try = false;
        const bool looks = !claim.held() && !none_lately;
        const bool defers = looks && claim.defers(now);
        if (wait.claims_seen && looks && !defers) *wait.claims_seen = now;
        if (defers) return Attempt::busy;
        const bool locked =
            wait.byte
                ? set_range_lock(descriptor, kind == FileLock::shared ? F_RDLCK : F_WRLCK, *wait.byte, 1)
                : flock(descriptor, operation) == 0;
        outcome = locked ? LockOutcome::locked : outcome_of_refusal(errno);
        return outcome == LockOutcome::busy ? Attempt::busy : Attempt::done;
      },
      kLockPauses);
  return outcome;
}

bool try_lock_file(int descriptor) { return flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

void unlock_file(int descriptor, std::optional<off_t> byte) {
  if (byte) {
    set_range_lock(descriptor, F_UNLCK, *byte, 1);
  } else {
    flock(descriptor, LOCK_UN);
  }
}

}  // namespace platform
