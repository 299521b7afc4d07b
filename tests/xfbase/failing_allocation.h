#pragma once

namespace test {

// While it lives, the calls of malloc, calloc, realloc and `new` in the project's code are counted from 0,
// and those from `first` to `last` fail.
class FailingAllocation {
 public:
  FailingAllocation(int first, int last);
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  ~FailingAllocation();

  bool happened() const { return count_ > first_; }

  // Counts an allocation and tells whether it fails.
  static bool Strikes();

 private:
  int first_;
  int last_;
  int count_ = 0;
};

}  // namespace test
