// A stand-in for a sandbox that refuses System V IPC: shmget answers ENOSYS. The program is linked with
// shmget wrapped for it.

#pragma once

namespace test {

// For as long as this lives.
class SegmentRefusal {
 public:
  SegmentRefusal();
  SegmentRefusal(const SegmentRefusal&) = delete;
  SegmentRefusal& operator=(const SegmentRefusal&) = delete;
  ~SegmentRefusal();
};

}  // namespace test
