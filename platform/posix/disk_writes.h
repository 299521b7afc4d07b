// Writes that count only once they are on the disk. They keep within the process's limit on the size of a
// file, since writing past it would end the host with SIGXFSZ.

#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Writes the bytes given to it at the descriptor's position, and keeps count of the size that they make, to
// keep within the limit. Returns false once bytes could not be written.
class Writer {
 public:
  Writer(int file, std::uint64_t size) : file_(file), size_(size) {}

  bool operator()(std::string_view bytes);

 private:
  int file_;
  std::uint64_t size_;
};

bool flush(int file);

// For a change that is visible by now and cannot be taken back: a failure here is not the caller's failure.
void flush_folder(int folder);

}  // namespace platform
