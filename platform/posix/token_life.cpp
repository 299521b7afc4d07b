#include "platform/posix/token_life.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/posix/byte_hash.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/mutex_file_map.h"

namespace platform {
namespace {

using namespace mutex_file;

constexpr const char* kBootId = "/proc/sys/kernel/random/boot_id";
constexpr const char* kPidNamespace = "/proc/self/ns/pid";
constexpr std::size_t kLongestBootId = 64;
constexpr std::size_t kLongestStat = 1024;
constexpr std::size_t kLongestStatPath = 32;
// Of the fields of /proc/PID/stat after the command's name: the state comes first, the start time 20th.
constexpr std::size_t kStartField = 19;

std::uint32_t sum_of(const ProcessIdentity& identity) {
  ProcessIdentity unsummed = identity;
  unsummed.sum = 0;
  // Never 0, so that a zeroed record is none.
  return static_cast<std::uint32_t>(hash_of(&unsummed, sizeof unsummed)) | 1;
}

// A small file of /proc, whole; empty when it cannot be read.
template <std::size_t kLongest>
std::string_view read_small(const char* path, std::array<char, kLongest>& text) {
  const Descriptor file(open(path, O_RDONLY | O_CLOEXEC));
  const ssize_t length =
      file ? uninterrupted([&] { return read(file.get(), text.data(), text.size()); }) : -1;
  return length > 0 ? std::string_view(text.data(), static_cast<std::size_t>(length)) : std::string_view();
}

struct Stat {
  std::uint32_t pid = 0;
  char state = 0;
  std::uint64_t start = 0;
};

// The process's line of /proc, whose command's name may hold any character but is closed by the last ')'.
std::optional<Stat> stat_of(const char* path) {
  std::array<char, kLongestStat> buffer{};
  const std::string_view text = read_small(path, buffer);
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  Stat stat;
  if (std::from_chars(text.data(), text.data() + text.size(), stat.pid).ec != std::errc())
    return std::nullopt;
  std::string_view rest = text.substr(close + 1);
  for (std::size_t field = 0; field <= kStartField; ++field) {
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
    const std::string_view value = rest.substr(0, rest.find(' '));
    if (value.empty()) return std::nullopt;
    if (field == 0) stat.state = value.front();
    if (field == kStartField &&
        std::from_chars(value.data(), value.data() + value.size(), stat.start).ec != std::errc()) {
      return std::nullopt;
    }
    rest.remove_prefix(value.size());
  }
  return stat;
}

enum class Life { alive, dead, unknown };

// Whether the process that the record names still lives, as its PID namespace's /proc tells.
Life life_of(const ProcessIdentity& holder) {
  // Without allocating: a waiter may have no memory to spare.
  std::array<char, kLongestStatPath> path{};
  std::snprintf(path.data(), path.size(), "/proc/%u/stat", static_cast<unsigned>(holder.pid));
  errno = 0;
  const std::optional<Stat> stat = stat_of(path.data());
  if (!stat) return errno == ENOENT || errno == ESRCH ? Life::dead : Life::unknown;
  // A zombie has left its turn; a process of the same pid and another start time is another.
  const bool ended = stat->state == 'Z' || stat->state == 'X';
  return stat->start == holder.start && !ended ? Life::alive : Life::dead;
}

off_t holder_offset(Token token) { return kHoldersOffset + static_cast<off_t>(token) * kHolderSize; }

std::optional<ProcessIdentity> read_holder(int lives, Token token) {
  ProcessIdentity holder;
  if (uninterrupted([&] { return pread(lives, &holder, sizeof holder, holder_offset(token)); }) !=
          static_cast<ssize_t>(sizeof holder) ||
      holder.sum != sum_of(holder)) {
    return std::nullopt;
  }
  return holder;
}

// Writing past the process's limit would end it with SIGXFSZ.
bool write_holder(int lives, Token token, ProcessIdentity holder) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(kHoldersEnd)) return false;
  holder.sum = sum_of(holder);
  return uninterrupted([&] { return pwrite(lives, &holder, sizeof holder, holder_offset(token)); }) ==
         static_cast<ssize_t>(sizeof holder);
}

bool can_ask_about(const ProcessIdentity& holder, const ProcessIdentity& self) {
  return self.pid_namespace != 0 && holder.pid_namespace == self.pid_namespace && holder.boot == self.boot;
}

struct flock token_bytes(short type, off_t first, off_t count) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kFirstTokenByte + first;
  lock.l_len = count;
  return lock;
}

// Only a write lock counts: it takes write access to the file, which only its user has. The probe of an open
// file description meets the locks of every process, the caller's own too.
bool is_locked(int lives, off_t first, off_t count) {
  if (count <= 0) return false;
  struct flock probe = token_bytes(F_RDLCK, first, count);
  return fcntl(lives, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

}  // namespace

std::optional<std::uint64_t> boot_of_machine() {
  std::array<char, kLongestBootId> buffer{};
  const std::string_view text = read_small(kBootId, buffer);
  if (text.empty()) return std::nullopt;
  return hash_of(text.data(), text.size());
}

ProcessIdentity own_identity() {
  ProcessIdentity self{.pid = static_cast<std::uint32_t>(getpid())};
  struct stat pid_namespace {};
  const std::optional<Stat> line = stat_of("/proc/self/stat");
  const std::optional<std::uint64_t> boot = boot_of_machine();
  // A /proc of another PID namespace would tell of other processes.
  if (!line || line->pid != self.pid || !boot || stat(kPidNamespace, &pid_namespace) != 0) return self;
  self.boot = *boot;
  self.pid_namespace = pid_namespace.st_ino;
  self.start = line->start;
  return self;
}

Token random_token() {
  Token random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    random = static_cast<Token>(now.tv_nsec) ^ static_cast<Token>(getpid()) << 12;
  }
  return std::max<Token>(random % kTokenCount, 1);
}

bool hold_token(int lives, Token token, const ProcessIdentity& self) {
  // Taking a byte that another copy of this library in the process holds would succeed, and giving it up
  // would drop that copy's lock.
  if (is_locked(lives, token, 1)) return false;
  if (const std::optional holder = read_holder(lives, token);
      holder && can_ask_about(*holder, self) && life_of(*holder) == Life::alive) {
    return false;
  }
  struct flock lock = token_bytes(F_WRLCK, token, 1);
  if (fcntl(lives, F_SETLK, &lock) != 0) return false;
  if (write_holder(lives, token, self)) return true;
  lock.l_type = F_UNLCK;
  fcntl(lives, F_SETLK, &lock);
  return false;
}

void keep_token(int lives, Token token) {
  struct flock lock = token_bytes(F_WRLCK, token, 1);
  fcntl(lives, F_SETLK, &lock);
}

bool is_token_alive(int lives, Token token, const ProcessIdentity& self) {
  if (const std::optional holder = read_holder(lives, token); holder && can_ask_about(*holder, self)) {
    if (const Life life = life_of(*holder); life != Life::unknown) return life == Life::alive;
  }
  return is_locked(lives, token, 1);
}

bool is_any_other_token_alive(int lives, Token own) {
  return is_locked(lives, 0, own) || is_locked(lives, own + 1, kTokenCount - own - 1);
}

}  // namespace platform
