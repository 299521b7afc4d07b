#include "platform/posix/drafts.h"

#include <fcntl.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/posix/file_lock.h"

namespace platform {
namespace {

constexpr std::string_view kDraftPrefix = ".tzelko2-";
constexpr int kDraftNameTries = 16;
constexpr mode_t kDraftMode = S_IRUSR | S_IWUSR;

std::string draft_name() {
  std::uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    static std::atomic<std::uint64_t> drafts = 0;
    random =
        (static_cast<std::uint64_t>(getpid()) << 32) ^ ++drafts ^ static_cast<std::uint64_t>(time(nullptr));
  }
  char name[32];
  std::snprintf(name, sizeof name, "%s%016llx", kDraftPrefix.data(), static_cast<unsigned long long>(random));
  return name;
}

}  // namespace

// Locked as soon as it is made, while only the user may open it.
std::optional<Draft> make_draft(int folder, bool lock) {
  for (int tries = 0; tries < kDraftNameTries; ++tries) {
    std::string name = draft_name();
    Descriptor file(
        openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kDraftMode));
    if (!file && errno != EEXIST) return std::nullopt;
    const std::optional identity = file ? identity_of(file.get()) : std::nullopt;
    if (identity && (!lock || try_lock_file(file.get())) && names_file(folder, name.c_str(), *identity))
      return Draft{ForkClosedDescriptor(std::move(file)), std::move(name), *identity};
  }
  errno = EEXIST;
  return std::nullopt;
}

void remove_draft(int folder, const Draft& draft) {
  if (names_file(folder, draft.name.c_str(), draft.identity)) unlinkat(folder, draft.name.c_str(), 0);
}

}  // namespace platform
