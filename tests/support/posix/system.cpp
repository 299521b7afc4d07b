#include "tests/support/system.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace {

constexpr const char* kSuffixVariable = "TZELKO2_TEST_MUTEX_SUFFIX";

void RemoveIsolatedMutexes() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
    if (entry.path().string().ends_with(std::getenv(kSuffixVariable)))
      std::filesystem::remove(entry, ignored);
  }
}

}  // namespace

// Takes the place of the C library's function, for the program and for the libraries it loads.
extern "C" [[gnu::visibility("default")]] int shm_open(const char* name, int flags, mode_t mode) {
  static const auto real = reinterpret_cast<decltype(&shm_open)>(dlsym(RTLD_NEXT, "shm_open"));
  const char* suffix = std::getenv(kSuffixVariable);
  char isolated[256];
  std::snprintf(isolated, sizeof isolated, "%s%s", name, suffix ? suffix : "");
  return real(isolated, flags, mode);
}

namespace test {

void IsolateNamedMutexes() {
  if (std::getenv(kSuffixVariable)) return;
  setenv(kSuffixVariable, (".test-" + std::to_string(std::random_device()())).c_str(), 1);
  std::atexit(RemoveIsolatedMutexes);
}

void SeparateNamedMutexes(int group) {
  // Still ending in the suffix, so that the program removes them when it ends.
  setenv(kSuffixVariable, (".group-" + std::to_string(group) + std::getenv(kSuffixVariable)).c_str(), 1);
}

std::filesystem::path ProgramPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

bool RunInChildProcess(const ChildTask& task) {
  std::string program = ProgramPath();
  std::string name = task.name;
  char* arguments[] = {program.data(), name.data(), nullptr};
  pid_t child = 0;
  int status = 0;
  return posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0 &&
         waitpid(child, &status, 0) == child && status == 0;
}

std::FILE* OpenTemporaryStream() { return std::tmpfile(); }

FencedMemory::FencedMemory()
    : pages_(
          static_cast<char*>(mmap(nullptr, 3 * kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
  mprotect(pages_, kPageSize, PROT_READ | PROT_WRITE);
  mprotect(ReadOnly(), kPageSize, PROT_READ);
}

FencedMemory::~FencedMemory() { munmap(pages_, 3 * kPageSize); }

}  // namespace test
