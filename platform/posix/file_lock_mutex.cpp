#include "platform/posix/file_lock_mutex.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "platform/posix/mutex_file_map.h"
#include "platform/retry.h"

namespace platform {
namespace {

using mutex_file::kFallbackTurnByte;
using mutex_file::kMarkOffset;
using Clock = std::chrono::steady_clock;

// "held " and the holder's token in 8 hex digits, or "free"; a mark of "held" alone names nobody.
constexpr std::string_view kHeld = "held";
constexpr std::string_view kFree = "free";
constexpr std::size_t kTokenDigits = 8;
constexpr std::size_t kMarkSize = static_cast<std::size_t>(mutex_file::kMarkSize);
static_assert(kHeld.size() + 1 + kTokenDigits + 1 == kMarkSize);
// How long a taker waits for a live holder that lost the lock to say that its turn has ended: as long as
// most calls take, and not so long that a holder that could not say so holds everyone up for good.
constexpr auto kLongestWaitForLostTurn = std::chrono::seconds(5);
constexpr Pauses kLostTurnPauses{std::chrono::milliseconds(1), std::chrono::milliseconds(20)};

struct Mark {
  bool held = false;
  Token holder = kNoToken;  // When it names one.
};

Mark read_mark(int file) {
  std::array<char, kMarkSize> bytes{};
  const ssize_t length = uninterrupted([&] { return pread(file, bytes.data(), bytes.size(), kMarkOffset); });
  const std::string_view text(bytes.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
  if (!text.starts_with(kHeld)) return {};
  Mark mark{.held = true};
  const std::string_view digits = text.substr(std::min(text.size(), kHeld.size() + 1), kTokenDigits);
  Token token = kNoToken;
  if (text.size() == kMarkSize && text[kHeld.size()] == ' ' &&
      std::from_chars(digits.data(), digits.data() + digits.size(), token, 16).ptr ==
          digits.data() + digits.size()) {
    mark.holder = token;
  }
  return mark;
}

std::string held_mark(Token token) {
  std::array<char, kMarkSize + 1> text{};
  std::snprintf(text.data(), text.size(), "%.*s %0*x\n", static_cast<int>(kHeld.size()), kHeld.data(),
                static_cast<int>(kTokenDigits), static_cast<unsigned>(token));
  return std::string(text.data(), kMarkSize);
}

std::string free_mark() {
  std::string mark(kFree);
  mark.resize(kMarkSize - 1, ' ');
  return mark + '\n';
}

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

// With the lock taken: a mark of a holder that lives, and lost the lock with its descriptor, is waited for.
FileTurn mark_held(int file, const FileTurnWait& wait) {
  const Clock::time_point deadline = wait.lock.deadline;
  const Clock::time_point longest = std::min(deadline, Clock::now() + kLongestWaitForLostTurn);
  for (std::chrono::microseconds pause = kLostTurnPauses.first;; pause = kLostTurnPauses.after(pause)) {
    const Mark mark = read_mark(file);
    const bool own = mark.holder == wait.token;
    const bool lives =
        mark.held && mark.holder != kNoToken && !own && is_token_alive(file, mark.holder, *wait.self);
    if (!lives || Clock::now() + pause > longest) {
      if (lives && longest == deadline) {
        unlock_file(file, kFallbackTurnByte);
        return FileTurn::timed_out;
      }
      write_mark(file, held_mark(wait.token));
      return mark.held && !own ? FileTurn::abandoned : FileTurn::taken;
    }
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace

FileTurn take_file_turn(const MutexFile& file, const FileTurnWait& wait) {
  if (!is_ours_and_named(file)) return FileTurn::moved;
  const int descriptor = file.descriptor.get();
  LockWait lock = wait.lock;
  lock.byte = kFallbackTurnByte;
  switch (lock_file(descriptor, FileLock::exclusive, lock)) {
    case LockOutcome::locked:
      return mark_held(descriptor, wait);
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

bool give_file_turn(const MutexFile& file) {
  if (identity_of(file.descriptor.get()) != file.identity) return false;
  write_mark(file.descriptor.get(), free_mark());
  unlock_file(file.descriptor.get(), kFallbackTurnByte);
  return true;
}

void end_lost_turn(const MutexFile& file, Token token) {
  const Mark mark = read_mark(file.descriptor.get());
  if (mark.held && mark.holder == token) write_mark(file.descriptor.get(), free_mark());
}

}  // namespace platform
