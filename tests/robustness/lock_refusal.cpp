/*
 * Makes lock requests on files beneath one folder fail with ENOLCK, and passes other calls on. A
 * LockRefusal sets and clears the folder's name, which the whole process shares, and the wrappers
 * compare it with the path of the descriptor.
 */
#include "tests/robustness/lock_refusal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string>

extern "C" int __real_flock(int descriptor, int operation);
extern "C" int __real_fcntl(int descriptor, int command, ...);

namespace test {
namespace {

// Absolute and without links, as the kernel names open files.
std::string refusing_folder;

bool refuses(int descriptor) {
  if (refusing_folder.empty()) return false;
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  char target[4096];
  const ssize_t length = readlink(link.c_str(), target, sizeof target);
  // readlink adds no terminator, hence the explicit length. A descriptor whose link cannot be read
  // is not refused.
  return length > 0 && std::string_view(target, length).starts_with(refusing_folder);
}

bool is_lock_command(int command) {
  switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
      return true;
    default:
      return false;
  }
}

}  // namespace

LockRefusal::LockRefusal(std::filesystem::path folder) {
  // The closing slash keeps a folder "a" from matching its neighbour "ab". The folder must exist,
  // or canonical throws.
  refusing_folder = std::filesystem::canonical(folder).string() + '/';
}

LockRefusal::~LockRefusal() { refusing_folder.clear(); }

}  // namespace test

extern "C" int __wrap_flock(int descriptor, int operation) {
  if (test::refuses(descriptor)) {
    errno = ENOLCK;
    return -1;
  }
  return __real_flock(descriptor, operation);
}

// Every command of fcntl that takes an argument takes one word, as the C library's own wrapper assumes.
extern "C" int __wrap_fcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  // The command is tested first, so other uses of fcntl skip the path lookup.
  if (test::is_lock_command(command) && test::refuses(descriptor)) {
    errno = ENOLCK;
    return -1;
  }
  return __real_fcntl(descriptor, command, argument);
}
