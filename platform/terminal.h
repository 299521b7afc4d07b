#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The process's controlling terminal, whatever its standard streams are. POSIX only.
class Terminal {
 public:
  // Returns null when there is none, or when the process is in the background, where reading would stop it.
  static std::unique_ptr<Terminal> open();

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal();

  bool write(std::string_view text) const;
  // The next line without its end; nothing at the end of the input.
  std::optional<std::string> read_line() const;

 private:
  Terminal() = default;

  int descriptor_ = -1;
};

}  // namespace platform
