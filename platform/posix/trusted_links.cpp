#include "platform/posix/trusted_links.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/encoding.h"
#include "platform/posix/names.h"

namespace platform {
namespace {

// As many as the kernel follows in one name.
constexpr int kMostLinks = 40;

std::optional<std::string> link_target(int folder, const std::string& name) {
  char target[PATH_MAX];
  const ssize_t length = readlinkat(folder, name.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
  return std::string(target, length);
}

// Puts the names of a path in front of those still to be walked.
void push_names(std::deque<std::string>& names, std::string_view path) {
  std::deque<std::string> pushed;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") pushed.emplace_back(name);
    start = end + 1;
  }
  names.insert(names.begin(), pushed.begin(), pushed.end());
}

bool is_link(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

// One name at a time, so that every link on the way is seen and judged.
Descriptor open_by_trusted_links(const std::string& path, int flags, mode_t mode, Entry& entry) {
  std::deque<std::string> names;
  push_names(names, path);
  entry.folder = open_folder(path.starts_with('/') ? "/" : ".");
  for (int links = 0; entry.folder && !names.empty();) {
    std::string name = std::move(names.front());
    names.pop_front();
    const int folder = entry.folder.get();
    if (names.empty()) {
      Descriptor file(openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (file && !((flags & O_PATH) != 0 && is_link(file.get()))) {
        entry.name = std::move(name);
        return file;
      }
      // With O_PATH, O_NOFOLLOW opens the link itself.
      if (file) errno = ELOOP;
    } else if (OwnDescriptor below(Descriptor(openat(folder, name.c_str(), kFolderFlags))); below) {
      entry.folder = std::move(below);
      continue;
    }
    // O_NOFOLLOW makes a link ELOOP at the end of the path, and not a folder before it. Somebody who may
    // write a folder on the way could put a link there to any file of ours, and have us write that file or
    // copy it where they can read it.
    const int error = errno;
    if ((error != ELOOP && error != ENOTDIR) || !is_trusted_link(folder, name.c_str())) {
      errno = error;
      return Descriptor(-1);
    }
    const std::optional target = link_target(folder, name);
    if (!target || ++links > kMostLinks) {
      errno = ELOOP;
      return Descriptor(-1);
    }
    push_names(names, *target);
    if (target->starts_with('/')) entry.folder = open_folder("/");
  }
  if (entry.folder) errno = EISDIR;
  return Descriptor(-1);
}

std::string native(Path path) { return to_utf8(path).value_or(""); }

OwnDescriptor open_folder(const char* path) { return OwnDescriptor(Descriptor(open(path, kFolderFlags))); }

bool names(const Entry& entry, const struct stat& file) {
  return names_file(entry.folder.get(), entry.name.c_str(), identity_of(file));
}

}  // namespace platform
