#pragma once

#include <cstddef>

namespace test {

// While it lives, the calls of malloc, calloc, realloc and `new` in the project's code are counted from 0,
// and those from `first` to `last` fail. The bytes of the others are added up.
class FailingAllocation {
 public:
  FailingAllocation(int first, int last);
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  ~FailingAllocation();

  bool happened() const { return count_ > first_; }
  std::size_t bytes() const { return bytes_; }

  // Counts an allocation and tells whether it fails.
  static bool Strikes(std::size_t size);

 private:
  int first_;
  int last_;
  int count_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace test
