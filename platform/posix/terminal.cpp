#include "platform/terminal.h"

#include <fcntl.h>

#include "platform/posix/descriptor.h"

namespace platform {

std::unique_ptr<Terminal> Terminal::open() {
  Descriptor device(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!device || tcgetpgrp(device.get()) != getpgrp()) return nullptr;
  std::unique_ptr<Terminal> terminal(new Terminal);
  terminal->descriptor_ = device.release();
  return terminal;
}

Terminal::~Terminal() { close(descriptor_); }

bool Terminal::write(std::string_view text) const { return write_all(descriptor_, text); }

std::optional<std::string> Terminal::read_line() const {
  // A host that has put its terminal into raw mode gets these two as plain characters.
  constexpr char kEnter = '\r';
  constexpr char kEndOfInput = '\x04';

  std::string line;
  // Byte by byte, so that what was typed ahead stays for the host.
  for (char c = 0; uninterrupted([&] { return read(descriptor_, &c, 1); }) == 1 && c != kEndOfInput;
       line += c) {
    if (c == '\n' || c == kEnter) return line;
  }
  return std::nullopt;
}

}  // namespace platform
