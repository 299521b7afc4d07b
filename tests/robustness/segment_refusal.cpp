/*
 * Passes shmget calls through, unless a live SegmentRefusal has set the flag they check.
 */
#include "tests/robustness/segment_refusal.h"

#include <sys/shm.h>

#include <atomic>
#include <cerrno>

extern "C" int __real_shmget(key_t key, size_t size, int flags);

namespace test {
namespace {

std::atomic<bool> refusing = false;

}  // namespace

SegmentRefusal::SegmentRefusal() { refusing = true; }
// Not counted, so of two overlapping refusals the first to end ends both.
SegmentRefusal::~SegmentRefusal() { refusing = false; }

}  // namespace test

extern "C" int __wrap_shmget(key_t key, size_t size, int flags) {
  if (test::refusing) {
    errno = ENOSYS;
    return -1;
  }
  // The linker's wrap option binds this name to the real shmget.
  return __real_shmget(key, size, flags);
}
