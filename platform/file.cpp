#include "platform/file.h"

#include <algorithm>

#include "platform/encoding.h"

namespace platform {
namespace {

// How long the writers by path wait for another's lock, or for others to close a file that they replace.
constexpr std::chrono::seconds kPathLockWait{1};

}  // namespace

Path folder_of(Path path) {
  const std::size_t separator = path.find_last_of(kFolderSeparators);
  return separator == Path::npos ? Path() : path.substr(0, separator + 1);
}

File open_for_reading(std::string_view windows_1252_path) {
  return open_for_reading(from_windows_1252(windows_1252_path));
}

std::optional<std::string> read_file(Path path, std::size_t limit) {
  const File file = open_for_reading(path);
  if (!file) return std::nullopt;

  std::string bytes;
  char piece[4096];
  while (bytes.size() < limit && !std::feof(file.get())) {
    bytes.append(piece, std::fread(piece, 1, std::min(sizeof piece, limit - bytes.size()), file.get()));
    if (std::ferror(file.get())) return std::nullopt;
  }
  return bytes;
}

bool append_to_file(Path path, std::string_view bytes) {
  std::optional file = LockedFile::open(path, LockedFile::Mode::change, kPathLockWait);
  return file && file->append(bytes);
}

bool replace_file(Path path, std::string_view bytes) {
  std::optional file = LockedFile::open(path, LockedFile::Mode::change, kPathLockWait);
  return file && file->replace([&](const ByteWriter& write) { return write(bytes); }, kPathLockWait);
}

}  // namespace platform
