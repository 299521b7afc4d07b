// What a name in a folder gives, and whose it is. Another user who may write a folder can put a link or a
// file of their choosing under any name in it, so whatever the library shares or changes is reached through
// folders that it opened itself, and judged by what the open descriptor says.

#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace platform {

// A folder opened only to find names in, without following a link at its own name.
inline constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Which file an open descriptor or a name is, whatever its name is now.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity identity_of(const struct stat& status) { return {status.st_dev, status.st_ino}; }

inline std::optional<FileIdentity> identity_of(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  return identity_of(status);
}

// Whether the name in the folder gives that very file, and not a link or another file.
inline bool names_file(int folder, const char* name, FileIdentity file) {
  struct stat named {};
  return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && identity_of(named) == file;
}

// Only a link that the user or root made may lead us on: anyone else's could send us to a file of theirs.
inline bool is_trusted_owner(uid_t owner) { return owner == geteuid() || owner == 0; }

inline bool is_trusted_link(int folder, const char* name) {
  struct stat link {};
  return fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode) &&
         is_trusted_owner(link.st_uid);
}

// Of that type, the user's own, and nobody else may write it. A file's access list shows in the group bits,
// so a grant to another user there is refused too.
inline bool is_ours_alone(const struct stat& status, mode_t type) {
  return (status.st_mode & S_IFMT) == type && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

inline bool is_ours_alone(int descriptor, mode_t type) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && is_ours_alone(status, type);
}

}  // namespace platform
