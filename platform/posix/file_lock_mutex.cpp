#include "platform/posix/file_lock_mutex.h"

#include <sys/stat.h>

#include <array>
#include <string_view>

#include "platform/posix/file_lock.h"
#include "platform/posix/mutex_file_map.h"

namespace platform {
namespace {

using mutex_file::kFallbackTurnByte;
using mutex_file::kMarkOffset;
constexpr std::string_view kHeldMark = "held\n";
constexpr std::string_view kFreeMark = "free\n";
static_assert(kHeldMark.size() == mutex_file::kMarkSize && kFreeMark.size() == mutex_file::kMarkSize);

// Still the file that was opened, and still named: one that was removed has no name.
bool is_ours_and_named(const MutexFile& file) {
  struct stat status {};
  return fstat(file.descriptor.get(), &status) == 0 && identity_of(status) == file.identity &&
         status.st_nlink > 0;
}

// A failed write costs at most one call, which is told of a death that did not happen.
void write_mark(int file, std::string_view mark) {
  uninterrupted([&] { return pwrite(file, mark.data(), mark.size(), kMarkOffset); });
}

FileTurn mark_held(int file) {
  std::array<char, kHeldMark.size()> found{};
  const bool abandoned = uninterrupted([&] {
                           return pread(file, found.data(), found.size(), kMarkOffset);
                         }) == static_cast<ssize_t>(found.size()) &&
                         std::string_view(found.data(), found.size()) == kHeldMark;
  write_mark(file, kHeldMark);
  return abandoned ? FileTurn::abandoned : FileTurn::taken;
}

}  // namespace

FileTurn take_file_turn(const MutexFile& file, const FileTurnWait& wait) {
  if (!is_ours_and_named(file)) return FileTurn::moved;
  const int descriptor = file.descriptor.get();
  switch (lock_file(descriptor, FileLock::exclusive,
                    {wait.deadline, wait.since, wait.is_replaced, wait.claims_seen, kFallbackTurnByte})) {
    case LockOutcome::locked:
      return mark_held(descriptor);
    case LockOutcome::busy:
      return FileTurn::timed_out;
    case LockOutcome::replaced:
      return FileTurn::moved;
    case LockOutcome::unsupported:
    case LockOutcome::failed:
      break;
  }
  return FileTurn::refused;
}

void give_file_turn(const MutexFile& file) {
  if (identity_of(file.descriptor.get()) != file.identity) return;
  write_mark(file.descriptor.get(), kFreeMark);
  unlock_file(file.descriptor.get(), kFallbackTurnByte);
}

}  // namespace platform
