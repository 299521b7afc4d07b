// The map of a mutex's file (mutex_place.h), and the one place that says where its regions lie: what each
// carries, which kind of lock, who takes it and why. The file is small, but its locks reach far past its end,
// where they need no bytes. Every lock on it is a write lock, which takes write access to the file, so that
// only its user's processes can take one; a probe for reading meets only those.
//
// In order of offset:
// - the record of the segment (mutex_segment.h), data. A process that settles on the place holds a lock of
//   the open file description (F_OFD_SETLK) on it while it reads and mends it, which keeps out another copy
//   of this library in the process too.
// - the mark of the fallback (file_lock_mutex.h), data: "held" and the holder's token while a process has its
//   turn by the file lock, "free" once it gave it back, so that the next one knows whether it died in its
//   turn.
// - the holders of the tokens (token_life.h), data: who made each token, written once by its process when
//   it makes it, for the waiters of its PID namespace to ask the kernel whether it still lives.
// - the fallback's turn: a lock of the open file description (F_OFD_SETLK) on one byte, taken through
//   lock_file (file_lock.h) by the process whose turn it is where memory cannot be shared.
// - the tokens' bytes: each process holds a process-owned lock (F_SETLK) on its token's byte for as long as
//   it lives, which keeps tokens apart and tells waiters of other PID namespaces of its death.
// - the claims, just below the largest offset: lock_file's claim on the fallback's next turn (turn_claim.h),
//   the claim's byte and a range of pulses below it, locks of the open file description that it takes on
//   every file that it locks, and so places itself (file_lock.cpp).

#pragma once

#include <sys/types.h>

#include <cstdint>

namespace platform::mutex_file {

inline constexpr off_t kRecordOffset = 0;
inline constexpr off_t kRecordSize = 56;
inline constexpr off_t kMarkOffset = 64;
inline constexpr off_t kMarkSize = 14;
inline constexpr off_t kHoldersOffset = 4096;
inline constexpr off_t kHolderSize = 32;

// Tokens fit the futex word beside its low bit, and the table of their holders a small file.
inline constexpr std::uint32_t kTokenCount = 4096;
inline constexpr off_t kHoldersEnd = kHoldersOffset + kTokenCount * kHolderSize;

// The locks' bytes lie below 2^31, where every program can lock.
inline constexpr off_t kFallbackTurnByte = (off_t{1} << 30) - 1;
inline constexpr off_t kFirstTokenByte = off_t{1} << 30;

static_assert(kRecordOffset + kRecordSize <= kMarkOffset && kMarkOffset + kMarkSize <= kHoldersOffset &&
              kHoldersEnd <= kFallbackTurnByte && kFirstTokenByte + kTokenCount < (off_t{1} << 31));

}  // namespace platform::mutex_file
