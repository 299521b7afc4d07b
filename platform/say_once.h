// Lines that the library writes to the standard error, for the user of the host: each says once a process
// what has been put up with, since a host may make the same call millions of times.
//
// On POSIX a line goes out in one write of the descriptor rather than through the stream, whose lock a child
// that the fork system call made may find held by a thread of its parent that did not come along.

#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {

class SayOnce {
 public:
  // Writes "tzelko2: " and the formatted line, cut to kLongestLine, unless this was said already.
  template <class... Values>
  void operator()(const char* format, Values... values) {
    if (said_.exchange(true)) return;
    std::array<char, kLongestLine> line{};
    std::copy(kPrefix.begin(), kPrefix.end(), line.begin());
    // Room is left for the newline after the longest text that fits.
    const std::size_t room = line.size() - kPrefix.size() - 1;
    const int formatted = std::snprintf(line.data() + kPrefix.size(), room, format,
                                        values...);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    if (formatted < 0) return;
    std::size_t length = kPrefix.size() + std::min(static_cast<std::size_t>(formatted), room - 1);
    line[length++] = '\n';
    write_line(std::string_view(line.data(), length));
  }

 private:
  static constexpr std::string_view kPrefix = "tzelko2: ";
  static constexpr std::size_t kLongestLine = 4096;

  static void write_line(std::string_view line) {
#ifdef _WIN32
    std::fwrite(line.data(), 1, line.size(), stderr);
#else
    while (!line.empty()) {
      const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      line.remove_prefix(static_cast<std::size_t>(written));
    }
#endif
  }

  std::atomic<bool> said_ = false;
};

}  // namespace platform
