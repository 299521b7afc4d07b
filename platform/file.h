// Files by UTF-16 name, which is UTF-8 to a POSIX system. Only regular files are opened, so that a pipe or a
// device named by mistake cannot hang the host, and no child of the host inherits them.

#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using Path = std::u16string_view;

// The characters that end a folder's name.
extern const std::u16string_view kFolderSeparators;

// Everything up to and including the last separator; empty when there is none.
Path folder_of(Path path);

// A name for the same file that does not depend on the current directory; the path itself when there is none.
std::u16string absolute_path(Path path);

// Both find a file as the writers and LockedFile below do, following only the links that they follow.
bool file_exists(Path path);

// Whether a regular file may be read, or read and written. A file marked read-only is not writable even for
// an administrator.
enum class Access { none, read, write };
Access file_access(Path path);

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Opens a binary stream. Returns null on failure.
File open_for_reading(Path path);
File open_for_reading(std::string_view windows_1252_path);

std::optional<std::uint64_t> file_size(std::FILE* file);

// The bytes of a file, or its first `limit` bytes.
std::optional<std::string> read_file(Path path, std::size_t limit = std::numeric_limits<std::size_t>::max());

// A sink for the bytes of a file being written: returns false once the bytes could not be written.
using ByteWriter = std::function<bool(std::string_view bytes)>;

// The three writers return true once the bytes are on the disk. After a failure the file is as it was. They
// take the file's lock, as LockedFile does.

// Fails when the file exists. On POSIX the new file is readable and writable by its owner alone; on Windows
// it takes its folder's access list.
bool create_file(Path path, std::string_view bytes);
// Fails when the file does not exist.
bool append_to_file(Path path, std::string_view bytes);
// Gives an existing file new content, as LockedFile::replace does. It keeps its permissions, and a link is
// followed, not replaced.
bool replace_file(Path path, std::string_view bytes);

// On POSIX, every opening of a file by name, but open_for_reading's, follows a symbolic link on the way
// only when the user or root owns it: another user who may write a folder on the way cannot send us to a
// file of their choosing.

// A file held under a lock that every process taking it honours, whatever user it runs as and whatever else
// it shares with the others: one read, or one change that reads the bytes and then writes them, is done
// whole while others wait. The lock is advisory: it keeps out only those who take it too. After the open,
// every read and write goes to the file that was opened, whatever becomes of its name.
class LockedFile {
 public:
  enum class Mode { read, change };

  // How an open went.
  enum class Outcome {
    locked,
    busy,         // Others held the lock until the limit, or kept replacing the file.
    unsupported,  // The file system keeps no locks.
    cannot_open,  // The file is not there, is no regular file, or may not be opened so.
  };

  // Waits for the lock up to `limit`. The file held is the one the path names: if another process replaced
  // it during the wait, the new one is held in its place. Returns null when the file cannot be opened, and
  // for a change also when the lock could not be had in time, or another process keeps replacing the file.
  // A read that cannot have the lock in time takes the file as it stands, unlocked; so do both where the file
  // system keeps no locks, which is said once on the standard error. A read that has the lock only to find
  // the file replaced when its time is up keeps the old file, locked: it was whole when it was replaced, and
  // the new one may not be yet. A change needs write access.
  //
  // `outcome`, when given, tells how it went; a read that is given the file unlocked tells why.
  //
  // On POSIX a change, once it holds the file, removes the drafts that killed rewrites left in its folder
  // (see replace), and a child that the host forks without exec closes its copy of the descriptor, so that
  // the lock dies with the process that took it.
  static std::optional<LockedFile> open(Path path, Mode mode, std::chrono::milliseconds limit,
                                        Outcome* outcome = nullptr);

  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&&) = delete;
  ~LockedFile();

  bool is_locked() const;

  std::optional<std::uint64_t> size() const;
  // Fills `into` with the bytes from `offset` on, and gives their count, which is smaller only at the end.
  std::optional<std::size_t> read(std::uint64_t offset, std::span<char> into) const;

  // The two writers are those above, for a file held for a change: true once the bytes are on the disk,
  // and after a failure the file is as it was. The new content of a replace is what `produce` writes; the
  // replace fails, and changes nothing, when `produce` does or when the file is no longer under its name.
  // A replace puts a new file, a draft written beside the old one, in its place in one step: whatever
  // happens meanwhile, the name gives the old bytes or the new. On Windows it waits up to `limit` for other
  // programs to close the old file. A replace ends the change: nothing but the destructor is due after it.
  //
  // On POSIX a file that has a second name, or that no new file can take the place of (in a folder that the
  // user may not write, or a sticky one where neither the file nor the folder is the user's), is written
  // over in place. Its new content is then made in memory first, with a copy of the old bytes that it covers,
  // which are put back after a failure of the disk; but a process that dies while it writes leaves the file
  // part new and part old, and a reader that did not have the lock may see it so.
  bool append(std::string_view bytes) const;
  bool replace(const std::function<bool(const ByteWriter&)>& produce, std::chrono::milliseconds limit);

 private:
  struct Held;
  explicit LockedFile(std::unique_ptr<Held> held);

  std::unique_ptr<Held> held_;
};

// Maps the first `length` bytes of an open file for reading; the view outlives the stream. Gives an empty
// view, with errno set, on failure.
std::span<const std::uint8_t> map_file(std::FILE* file, std::size_t length);
bool unmap_file(std::span<const std::uint8_t> view);

}  // namespace platform
