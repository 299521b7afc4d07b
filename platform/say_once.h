// Lines that the library writes to the standard error, for the user of the host: each says once a process
// what has been put up with, since a host may make the same call millions of times.

#pragma once

#include <atomic>
#include <cstdio>

namespace platform {

class SayOnce {
 public:
  // Writes "tzelko2: " and the formatted line, unless this was said already.
  template <class... Values>
  void operator()(const char* format, Values... values) {
    if (said_.exchange(true)) return;
    std::fputs("tzelko2: ", stderr);
    std::fprintf(stderr, format, values...);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    std::fputc('\n', stderr);
  }

 private:
  std::atomic<bool> said_ = false;
};

}  // namespace platform
