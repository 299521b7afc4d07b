// The kernel does the copying and answers EFAULT where we would have crashed: through process_vm_readv and
// process_vm_writev on our own process or, where a sandbox refuses those, through a pipe.

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/memory_access.h"
#include "platform/posix/descriptor.h"

namespace platform {
namespace {

// Asking costs half as much as the copy itself, so the answer is kept, in a page that the kernel empties in
// every child however it was made: by fork(), by the raw system call or by clone(). A child that kept its
// parent's number would read and write its parent's memory. The page is a whole one of our own zero-filled
// data, which is private and anonymous as the kernel requires, and goes when the library is unloaded. Where
// the kernel will not empty it, we ask every time.
constexpr std::size_t kPageSize = 4096;

struct alignas(kPageSize) EmptiedInChildren {
  std::atomic<pid_t> process{0};
};
constinit EmptiedInChildren known;

pid_t own_process() {
  // On larger pages the advice would empty the data around it too.
  static const bool emptied_in_children = sysconf(_SC_PAGESIZE) == static_cast<long>(kPageSize) &&
                                          madvise(&known, sizeof known, MADV_WIPEONFORK) == 0;
  if (!emptied_in_children) return getpid();
  pid_t process = known.process.load(std::memory_order_relaxed);
  if (process == 0) known.process.store(process = getpid(), std::memory_order_relaxed);
  return process;
}

// The calls are made by number so that a sanitizer in the host does not take the probing for a fault.
bool copy_through_pipe(void* to, const void* from, std::size_t size) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  const Descriptor out(ends[0]);
  const Descriptor in(ends[1]);
  for (std::size_t done = 0; done < size; done += PIPE_BUF) {
    const auto piece = static_cast<long>(std::min<std::size_t>(size - done, PIPE_BUF));
    if (syscall(SYS_write, in.get(), reinterpret_cast<std::uintptr_t>(from) + done, piece) != piece ||
        syscall(SYS_read, out.get(), reinterpret_cast<std::uintptr_t>(to) + done, piece) != piece) {
      return false;
    }
  }
  return true;
}

bool was_refused(ssize_t result) { return result < 0 && errno != EFAULT; }

AddressRange ask_for_own_stack() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
  void* lowest = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  const auto begin = reinterpret_cast<std::uintptr_t>(lowest);
  // Without a limit the main thread's stack is said to reach down to the heap, which may since have grown.
  constexpr std::size_t kTrustedDepth = 8 << 20;
  return {begin + size - std::min(size, kTrustedDepth), begin + size};
}

}  // namespace

AddressRange own_stack() {
  // In the usual model the loader allocates this at a thread's first call, and ends the process when it
  // cannot.
  [[gnu::tls_model("initial-exec")]] thread_local const AddressRange stack = ask_for_own_stack();
  return stack;
}

bool system_read(void* ours, const void* theirs, std::size_t size) {
  const iovec local{ours, size};
  const iovec remote{const_cast<void*>(theirs), size};
  const ssize_t copied = process_vm_readv(own_process(), &local, 1, &remote, 1, 0);
  return was_refused(copied) ? copy_through_pipe(ours, theirs, size) : copied == static_cast<ssize_t>(size);
}

bool system_write(void* theirs, const void* ours, std::size_t size) {
  const iovec local{const_cast<void*>(ours), size};
  const iovec remote{theirs, size};
  const ssize_t copied = process_vm_writev(own_process(), &local, 1, &remote, 1, 0);
  return was_refused(copied) ? copy_through_pipe(theirs, ours, size) : copied == static_cast<ssize_t>(size);
}

}  // namespace platform
