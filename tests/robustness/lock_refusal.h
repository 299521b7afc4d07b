// A stand-in for a file system that keeps no locks, as NFS without its lock service: flock and fcntl's
// locks on its files answer ENOLCK. The program is linked with flock and fcntl wrapped for it.

#pragma once

#include <filesystem>

namespace test {

// Files beneath the folder refuse locks for as long as this lives. One at a time.
class LockRefusal {
 public:
  explicit LockRefusal(std::filesystem::path folder);
  LockRefusal(const LockRefusal&) = delete;
  LockRefusal& operator=(const LockRefusal&) = delete;
  ~LockRefusal();
};

}  // namespace test
