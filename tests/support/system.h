// What the tests need of the operating system beyond the platform layer.

#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>

namespace test {

// Gives this process and its children named mutexes of their own, so that tests running side by side do not
// meet in them. Called once, at start-up.
void IsolateNamedMutexes();
// Gives this process, and the children it starts from now on, named mutexes apart from every other process's
// but those that made the same call with the same group. Call it before the first call of the library.
void SeparateNamedMutexes(int group);

std::filesystem::path ProgramPath();

// Something for a child process to do; define one as a global. Its result is the exit status.
struct ChildTask {
  ChildTask(const char* task_name, int (*task)());

  const char* name;
};

// Runs the task in a new instance of this program and returns whether its status was 0.
bool RunInChildProcess(const ChildTask& task);

std::FILE* OpenTemporaryStream();

// Three pages in a row: one that can be written, one that cannot be touched, one that can only be read.
class FencedMemory {
 public:
  static constexpr std::size_t kPageSize = 4096;

  FencedMemory();
  FencedMemory(const FencedMemory&) = delete;
  FencedMemory& operator=(const FencedMemory&) = delete;
  ~FencedMemory();

  // The address `before` elements ahead of the untouchable page.
  template <class T = char>
  T* Fence(std::size_t before = 0) const {
    return reinterpret_cast<T*>(pages_ + kPageSize) - before;
  }

  template <class T = char>
  T* ReadOnly() const {
    return reinterpret_cast<T*>(pages_ + 2 * kPageSize);
  }

 private:
  char* pages_;
};

}  // namespace test
