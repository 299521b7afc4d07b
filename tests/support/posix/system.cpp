/*
 * Gives the tests child processes, other users, refused system calls and fenced memory on Linux.
 * The isolation of mutexes travels in environment variables, which children inherit.
 * IsolateNamedMutexes must run first, because SeparateNamedMutexes makes its folders inside the
 * one that it sets up. The functions that start a child wait for it and reduce its outcome to a
 * bool.
 */
#include "tests/support/system.h"

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/posix/sandbox.h"
#include "tests/support/posix/users.h"

namespace {

constexpr const char* kRuntimeFolderVariable = "XDG_RUNTIME_DIR";
constexpr const char* kIsolatedVariable = "TZELKO2_TEST_MUTEX_FOLDER";

// Stays 0 in a program that inherited its folder, which leaves the removal to the process that
// made it.
pid_t isolating_process = 0;

void RemoveIsolatedMutexes() {
  // A child that was forked, and ended through exit(), must leave the folder to the others.
  if (getpid() != isolating_process) return;
  std::error_code ignored;
  std::filesystem::remove_all(std::getenv(kIsolatedVariable), ignored);
}

}  // namespace

namespace test {

bool RefuseSystemCalls(std::initializer_list<long> numbers) {
  std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  // Each test jumps, when it matches, past the tests after it and the rule that allows.
  auto past = static_cast<std::uint8_t>(numbers.size());
  // With two numbers the first test jumps 2 instructions, over the second test and the allowing
  // rule, and the second jumps 1; both land on the refusal. The offset is a byte, so the list can
  // hold at most 255 numbers.
  for (const long number : numbers) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), past--, 0));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  const sock_fprog program{.len = static_cast<unsigned short>(filter.size()), .filter = filter.data()};
  // Without this flag the kernel refuses a filter from a process that lacks privileges.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// The mutex lives in the runtime folder, so a private folder of our own in its place isolates it.
void IsolateNamedMutexes() {
  // A child program finds the variable set by its parent and keeps using the same folder.
  if (std::getenv(kIsolatedVariable)) return;
  std::string folder = (std::filesystem::temp_directory_path() / "tzelko2-mutexes-XXXXXX").string();
  // Replaces the six X's in place, so the string holds the real name from here on.
  if (!mkdtemp(folder.data())) std::abort();
  setenv(kIsolatedVariable, folder.c_str(), 1);
  setenv(kRuntimeFolderVariable, folder.c_str(), 1);
  isolating_process = getpid();
  std::atexit(RemoveIsolatedMutexes);
}

void SeparateNamedMutexes(int group) {
  // Inside the isolated folder, so that the program removes it when it ends.
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv(kIsolatedVariable)) / ("group-" + std::to_string(group));
  // An existing folder is fine: another process of the same group may have made it first.
  if (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) std::abort();
  setenv(kRuntimeFolderVariable, folder.c_str(), 1);
}

std::filesystem::path ProgramPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

bool RunInChildProcess(const ChildTask& task) {
  std::string program = ProgramPath();
  std::string name = task.name;
  char* arguments[] = {program.data(), name.data(), nullptr};
  pid_t child = 0;
  int status = 0;
  // The raw status is 0 only for a normal exit with code 0, so a child killed by a signal counts
  // as failed too.
  return posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0 &&
         waitpid(child, &status, 0) == child && status == 0;
}

std::FILE* OpenTemporaryStream() { return std::tmpfile(); }

// Maps all three pages without access, then opens the first for writing and the last for reading.
// The middle one keeps its protection and becomes the fence.
FencedMemory::FencedMemory()
    : pages_(
          static_cast<char*>(mmap(nullptr, 3 * kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
  mprotect(pages_, kPageSize, PROT_READ | PROT_WRITE);
  mprotect(ReadOnly(), kPageSize, PROT_READ);
}

FencedMemory::~FencedMemory() { munmap(pages_, 3 * kPageSize); }

bool IsRoot() { return geteuid() == 0; }

uid_t UnusedUserId(uid_t lowest) {
  // Both lookups must fail, since the callers use the number as user and as group.
  uid_t id = lowest;
  while (getpwuid(id) || getgrgid(id)) ++id;
  return id;
}

bool BecomeUser(uid_t id, const std::filesystem::path& home) {
  // The groups go first, because after setresuid the process no longer has the right to change
  // them. Setting the real, effective and saved ids together leaves no way back to root.
  return setgroups(0, nullptr) == 0 && setresgid(id, id, id) == 0 && setresuid(id, id, id) == 0 &&
         setenv("HOME", home.c_str(), 1) == 0 && setenv(kRuntimeFolderVariable, home.c_str(), 1) == 0;
}

bool RunAsUser(uid_t id, const std::function<bool()>& work) {
  const TempFolder own;
  if (chown(own.path().c_str(), id, id) != 0 || chmod(own.path().c_str(), S_IRWXU) != 0) return false;
  // Empties the output buffers before they are duplicated, or the child could write the same
  // pending text again.
  std::fflush(nullptr);
  const pid_t child = fork();
  // Leaves without running destructors or exit handlers, so the folder stays for the parent's
  // TempFolder to remove.
  if (child == 0) _exit(BecomeUser(id, own.path()) && work() ? 0 : 1);
  int status = -1;
  return child > 0 && waitpid(child, &status, 0) == child && status == 0;
}

}  // namespace test
