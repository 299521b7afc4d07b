#include "platform/posix/mutex_place.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/posix/file_lock.h"
#include "platform/say_once.h"

namespace platform {
namespace {

constexpr const char* kRuntimeFolderVariable = "XDG_RUNTIME_DIR";
constexpr const char* kHomeVariable = "HOME";
constexpr const char* kOwnFolderName = ".tzelko2";
constexpr std::string_view kTemporaryFolderPrefix = "/tmp/tzelko2-";
constexpr mode_t kOwnFolderMode = S_IRWXU;
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;
constexpr int kHomeFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kFileFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr std::size_t kLongestAccountRecord = 1 << 16;
// A place past these is a fallback, which the process tells of.
constexpr int kUsualPlaces = 2;

constinit SayOnce say_where_turns_are_taken;

// One with a second name could be some other file of the user's, which the mutex would overwrite.
bool is_usable_file(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1;
}

// Why each place before the one taken was not fit, for the line that tells of a fallback.
class Reasons {
 public:
  void add(std::string_view place, std::string_view why) {
    if (!text_.empty()) text_ += "; ";
    text_.append(place).append(": ").append(why);
  }
  void add_error(std::string_view place) { add(place, std::strerror(errno)); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string beneath(std::string folder, std::string_view name) {
  if (!folder.ends_with('/')) folder += '/';
  return folder.append(name);
}

struct Candidate {
  Descriptor folder{-1};
  std::string path;
};

// Opens a folder without following a link, having made it when `make`, and keeps it if it is ours alone.
Candidate own_folder(int at, const std::string& name, std::string path, bool make, Reasons& reasons) {
  if (make && mkdirat(at, name.c_str(), kOwnFolderMode) != 0 && errno != EEXIST) {
    reasons.add_error(path);
    return {};
  }
  Descriptor folder(openat(at, name.c_str(), kFolderFlags));
  if (!folder) {
    reasons.add(path, errno == ELOOP || errno == ENOTDIR ? "is a link or no folder" : std::strerror(errno));
  } else if (!is_ours_alone(folder.get(), S_IFDIR)) {
    reasons.add(path, "is not the user's alone");
    folder = Descriptor(-1);
  }
  return {std::move(folder), std::move(path)};
}

Candidate runtime_folder(Reasons& reasons) {
  const char* path = std::getenv(kRuntimeFolderVariable);
  if (!path || path[0] != '/') {
    reasons.add(kRuntimeFolderVariable, path ? "is not an absolute path" : "is not set");
    return {};
  }
  return own_folder(AT_FDCWD, path, path, false, reasons);
}

Candidate own_folder_in_home(const std::string& home, Reasons& reasons) {
  const Descriptor folder(open(home.c_str(), kHomeFlags));
  struct stat status {};
  if (!folder || fstat(folder.get(), &status) != 0) {
    reasons.add_error(home);
    return {};
  }
  // One made in another user's home would keep that user from their own.
  const bool own_home = status.st_uid == geteuid();
  struct stat entry {};
  if (!own_home && fstatat(folder.get(), kOwnFolderName, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    reasons.add(home, "belongs to another user");
    return {};
  }
  return own_folder(folder.get(), kOwnFolderName, beneath(home, kOwnFolderName), own_home, reasons);
}

// The home that the password database gives the user; nothing for a uid without an account.
std::optional<std::string> account_home() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> strings(4096);
  int error = 0;
  while ((error = getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &found)) == ERANGE &&
         strings.size() < kLongestAccountRecord) {
    strings.resize(2 * strings.size());
  }
  if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
  return found->pw_dir;
}

Candidate temporary_folder(Reasons& reasons) {
  const std::string path = std::string(kTemporaryFolderPrefix) + std::to_string(geteuid());
  return own_folder(AT_FDCWD, path, path, true, reasons);
}

// Every kind of lock serves the mutex: the process's own on the tokens of live processes, probed as an open
// file description's, and flock's and those of open file descriptions for the turns where memory is not
// shared.
bool keeps_locks(int file) {
  for (const int command : {F_GETLK, F_OFD_GETLK}) {
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_len = 1;
    if (fcntl(file, command, &probe) != 0) return false;
  }
  const LockOutcome outcome = lock_file(file, FileLock::shared, {std::chrono::steady_clock::now()});
  if (outcome == LockOutcome::locked) unlock_file(file);
  return outcome != LockOutcome::unsupported && outcome != LockOutcome::failed;
}

// The file in the place, if it can be the mutex.
MutexFile open_in(const Candidate& place, const std::string& name, Reasons& reasons) {
  const std::string path = beneath(place.path, name);
  std::optional file = open_mutex_file(place.folder.get(), name);
  if (!file) {
    reasons.add(path, errno == 0 ? "is not a file of the user's own" : std::strerror(errno));
    return {};
  }
  if (!keeps_locks(file->descriptor.get())) {
    reasons.add(path, "its file system keeps no locks");
    return {};
  }
  return std::move(*file);
}

void tell_where(const std::optional<MutexPlace>& found, const std::string& where, const Reasons& reasons) {
  if (found) {
    say_where_turns_are_taken("the calls of this user's processes take turns in %s, since %s", where.c_str(),
                              reasons.text().c_str());
  } else {
    say_where_turns_are_taken(
        "the calls of this process take turns only with each other, not with other processes, since %s",
        reasons.text().c_str());
  }
}

}  // namespace

std::optional<MutexFile> open_mutex_file(int folder, const std::string& name) {
  Descriptor file(openat(folder, name.c_str(), kFileFlags, kFileMode));
  struct stat status {};
  if (!file || fstat(file.get(), &status) != 0) return std::nullopt;
  if (!is_usable_file(status)) {
    errno = 0;
    return std::nullopt;
  }
  return MutexFile{std::move(file), identity_of(status)};
}

std::optional<MutexPlace> open_mutex_place(const std::string& name) {
  Reasons reasons;
  int passed_over = 0;
  std::optional<MutexPlace> found;
  std::string where;
  const auto fits = [&](Candidate place) {
    if (place.folder) {
      if (MutexFile file = open_in(place, name, reasons); file.descriptor) {
        found = MutexPlace{std::move(place.folder), std::move(file)};
        where = std::move(place.path);
        return true;
      }
    }
    ++passed_over;
    return false;
  };

  const char* home = std::getenv(kHomeVariable);
  const bool has_home = home && home[0] == '/';
  const auto home_fits = [&] {
    if (!has_home) reasons.add(kHomeVariable, home ? "is not an absolute path" : "is not set");
    return fits(has_home ? own_folder_in_home(home, reasons) : Candidate{});
  };
  const auto account_fits = [&] {
    const std::optional<std::string> account = account_home();
    if (!account) reasons.add("uid " + std::to_string(geteuid()), "has no account with a home");
    const bool other_home = account && (!has_home || *account != home);
    return fits(other_home ? own_folder_in_home(*account, reasons) : Candidate{});
  };
  if (!fits(runtime_folder(reasons)) && !home_fits() && !account_fits()) fits(temporary_folder(reasons));
  if (passed_over >= kUsualPlaces) tell_where(found, where, reasons);
  return found;
}

}  // namespace platform
