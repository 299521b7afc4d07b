// Descriptors through which a call holds a lock. A child that the host forks without exec gets a copy of
// each, which shares its open file description and so its locks, and would keep a list locked for as long as
// it lives, should its parent die inside the call. So a handler of fork closes the child's copies, which lets
// go of nothing while the parent has its own. A fork may come from any thread at any moment, so the handler
// finds them in a small table that it reads without a lock. A descriptor that finds the table full, or a
// child that the fork system call made without the handlers, keeps the copy, as any other.

#pragma once

#include "platform/posix/descriptor.h"

namespace platform {

class ForkClosedDescriptor {
 public:
  ForkClosedDescriptor() = default;
  explicit ForkClosedDescriptor(Descriptor descriptor);
  ForkClosedDescriptor(ForkClosedDescriptor&& other) noexcept;
  ForkClosedDescriptor& operator=(ForkClosedDescriptor&& other) noexcept;
  ~ForkClosedDescriptor();

  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }
  // False in a forked child whose handler closed it: the number may be another file's by now, which is not
  // ours to lock, unlock or close.
  bool is_open() const;

 private:
  void close();

  int descriptor_ = -1;
  int slot_ = -1;
};

}  // namespace platform
