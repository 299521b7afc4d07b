// Where the processes of a place cannot share memory, they take turns by an exclusive lock on one byte of the
// place's file, which belongs to the open file description as flock's would: flock's own is, on NFS, a lock
// on every byte, and would meet those of the processes' tokens. The kernel drops it when its process dies and
// records no process id, so neither a death nor a PID namespace can leave the turn held, and nothing is
// mapped that cutting the file could take away. Each take and release costs a few calls of the system.
//
// The holder writes a mark into the file while it holds the lock, with its token, and another as it lets go,
// so that whoever finds the first knows that the last holder died in its turn. A host that closes the
// descriptor inside a turn lets go of the lock with it: whoever takes the lock then finds a holder that still
// lives, and waits, for a few seconds at most, until it says that it has ended its turn. A lock on a file
// that was removed or replaced keeps out nobody who opens the name afresh, so a waiter watches the name and
// the caller moves to the new file.
//
// A forked child has the parent's open file description, and so its lock, which it must neither use nor let
// go of: the child opens the file afresh.

#pragma once

#include "platform/posix/file_lock.h"
#include "platform/posix/mutex_place.h"
#include "platform/posix/token_life.h"

namespace platform {

enum class FileTurn {
  taken,
  abandoned,  // Taken after a holder that died in its turn.
  timed_out,
  moved,    // The descriptor is not the file's any more, or the name gives another file: look at the place
            // again.
  refused,  // The file system stopped keeping locks.
};

// The wait for the lock, whose byte is the fallback's turn, and who waits.
struct FileTurnWait {
  LockWait lock;
  Token token;
  const ProcessIdentity* self;
};

// For the process's thread whose turn it is.
FileTurn take_file_turn(const MutexFile& file, const FileTurnWait& wait);
// Lets go of the lock only while the descriptor is still the file's: a host may have closed it and opened a
// file of its own under the same number. Returns false then.
bool give_file_turn(const MutexFile& file);
// Says, through another descriptor of the file, that the process of the token has ended the turn whose lock
// it lost with its descriptor.
void end_lost_turn(const MutexFile& file, Token token);

}  // namespace platform
