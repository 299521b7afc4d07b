#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace test {

// A new, empty folder that is removed with all it holds.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Makes or overwrites a file in the folder and returns its path.
  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);

// A binary stream, open for reading and writing, at the start of the given bytes.
platform::File StreamOf(std::string_view bytes = {});
// Everything that such a stream holds.
std::string ContentOf(std::FILE* stream);

}  // namespace test
