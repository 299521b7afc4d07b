// The turn word of a place lives in a segment of System V shared memory. Its size is fixed once it is made,
// so that nobody can cut it from under the processes that map it, as a mapped file could be cut; it is the
// user's alone (mode 0600, made and owned by the user), and its fields have fixed sizes, so that 32-bit and
// 64-bit processes share it. It is marked for removal once made: the kernel keeps it while anyone has it
// attached, and takes it away after the last, so that removing it changes nothing and nothing is left behind.
//
// The place's file records the segment's id, a random cookie that the segment repeats, and the place of the
// processes that share it: the machine's boot and the IPC namespace, in which alone the id means anything. A
// record that was cut or overwritten is mended from the segment that is still live, which its users and a
// search of the user's segments find. The segment also names the folder and the name of its file, so that
// whoever makes a segment for a new file under that name retires those of the file that was removed or
// replaced: their users look at the name again at their next take.
//
// Where a segment cannot be shared (processes of another IPC namespace or machine use the file, System V IPC
// is refused, a segment cannot be made) the record says so, and every process of the place moves to a lock on
// the file itself. Such a record, or one of another place, holds for as long as some process of the place
// lives, which the locked bytes of their tokens tell.

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/posix/mutex_place.h"
#include "platform/posix/turn_word.h"

namespace platform {

struct Segment {
  std::uint64_t magic;
  std::uint64_t cookie;
  std::uint64_t file_device;
  std::uint64_t file_inode;
  std::uint64_t folder_device;
  std::uint64_t folder_inode;
  std::uint64_t name_hash;
  TurnWord turn;
  std::atomic<std::uint32_t> retired;
  std::uint32_t unused;
};
static_assert(sizeof(Segment) == 72, "32-bit and 64-bit processes share the segment");

// The file of a mutex, and the folder and name where it was found.
struct SegmentOwner {
  FileIdentity file;
  FileIdentity folder;
  std::string_view name;
};

struct Attachment {
  Segment* segment = nullptr;
  int id = -1;
};

enum class Scheme { segment, file_lock };

struct Settlement {
  Scheme scheme = Scheme::file_lock;
  Attachment attachment;
  // This process moved the place to the file lock: a process of it may still be inside a turn of the segment.
  bool moved_place = false;
};

enum class Search {
  all,
  // Gives up rather than retire the segments of a file that had the name before: a process may still be in
  // a turn of one, which is waited for.
  without_retiring,
};

// Finds the place's live segment or makes one, or moves the place to the file lock, under a lock on the
// file's record. `token` is this process's, whose byte it holds on the file. Nothing when another process
// keeps the record locked until the deadline, or when the search would have to go further.
std::optional<Settlement> settle_place(const MutexFile& file, const SegmentOwner& owner, Token token,
                                       std::chrono::steady_clock::time_point deadline, Search search);

enum class Record { current, mended, changed };
// Whether the file still records the segment (or, with none, the file lock); one that was cut or overwritten
// is mended. `changed` when it records another segment or scheme, which the process should move to.
Record check_record(const MutexFile& file, const Attachment& attachment);

// Tells the segment's users to look at the place again, and wakes those that wait.
void retire(const Attachment& attachment);
void detach(Attachment& attachment);

}  // namespace platform
