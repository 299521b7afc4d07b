// Locks on whole files that every process honours, whatever user it runs as and whatever else it shares with
// the others. They are flock's rather than fcntl's: those belong to the process, so that closing any
// descriptor of the file, as the host or another session may, drops them, and they keep out neither the
// process's other threads nor its other sessions.
//
// flock has no wait with a limit, so a waiter tries again and again, and whoever has waited a while for an
// exclusive lock claims the next turn (turn_claim.h) by locks of another kind far past the end of the file.
// Those locks belong to the open file description (F_OFD_SETLK), are independent of flock's, and go with the
// same descriptor. A claim is a write lock, which needs write access, so that whoever may only read the file
// can neither make one nor pass for one. It is two locks: one on a byte that one waiter at a time can hold,
// and a pulse, on the byte of a range that the time of day gives, which the waiter moves as long as it runs.
// A claim whose pulse has stopped has an owner that cannot use it, such as a stopped process or a child that
// outlived its parent, and holds nobody back. A file that is replaced by a new one under its name takes its
// claims with it, so a waiter watches the name, moves to the new file as soon as it is there, and claims it
// at once when it has waited long: whoever replaced it holds the new one until it is done.

#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {

enum class FileLock { shared, exclusive };

enum class LockOutcome {
  locked,
  busy,         // Others held it until the deadline.
  replaced,     // Another file took its name meanwhile.
  unsupported,  // The file system keeps no locks, as NFS without its lock service.
  failed,
};

struct LockWait {
  std::chrono::steady_clock::time_point deadline;
  // When the caller began to wait for the file under this name, in whichever of its forms.
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  // Asked between tries, when it is given.
  std::function<bool()> is_replaced = nullptr;
  // When given, when the caller last looked for another's claim on the file. A caller that takes the file
  // often and finds it free then looks only once in a while: a claim is made after a wait that long, and
  // holds the caller back from its next take on.
  std::chrono::steady_clock::time_point* claims_seen = nullptr;
  // When given, the lock is one on this byte alone, and of the open file description as flock's is, rather
  // than flock's on the whole file: where flock is made of a lock on every byte, as on NFS, it would meet the
  // locks that others keep on bytes of their own.
  std::optional<off_t> byte = std::nullopt;
};

// A descriptor is not held back by its own claim. Claiming needs the descriptor open for writing: without,
// the wait for an exclusive lock goes on with no turn of its own.
LockOutcome lock_file(int descriptor, FileLock kind, const LockWait& wait);

// Takes an exclusive lock if nobody holds the file, without waiting and without claims: for files that
// nobody waits for.
bool try_lock_file(int descriptor);

// Must come before the descriptor is closed: a child that the host forked meanwhile has the same open file
// description, and would otherwise keep the lock for as long as it lives.
void unlock_file(int descriptor, std::optional<off_t> byte = std::nullopt);

}  // namespace platform
