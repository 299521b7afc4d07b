/*
 * Gives tests a folder of their own that goes away with its object, and moves bytes unchanged to
 * and from files and streams.
 */
#include "tests/support/files.h"

#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/system.h"

namespace test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::random_device random;
  // An existing folder makes create_directory return false, and another name is tried.
  do {
    path_ = fs::temp_directory_path() / ("tzelko2-test-" + std::to_string(random()));
  } while (!fs::create_directory(path_));
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path TempFolder::Write(const fs::path& name, std::string_view bytes) const {
  std::ofstream(path_ / name, std::ios::binary) << bytes;
  return path_ / name;
}

std::string ReadFile(const fs::path& path) {
  std::ostringstream bytes;
  // A file that cannot be opened reads as empty.
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

platform::File StreamOf(std::string_view bytes) {
  platform::File stream(OpenTemporaryStream());
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
  // Readers have to start at the first byte.
  std::rewind(stream.get());
  return stream;
}

std::string ContentOf(std::FILE* stream) {
  std::rewind(stream);
  std::string bytes;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) bytes += static_cast<char>(c);
  return bytes;
}

}  // namespace test
