// Descriptors through which a call holds a lock. A child that the host forks without exec gets a copy of
// each, which shares its open file description and so its locks, and would keep a list locked for as long as
// it lives, should its parent die inside the call. So a handler of fork closes the child's copies, which lets
// go of nothing while the parent has its own. A fork may come from any thread at any moment, so the handler
// finds them in a small table that it reads without a lock. A descriptor is put in the table before it is
// locked, so that no fork finds it locked and unknown. A descriptor that finds the table full, or a child
// that the fork system call made without the handlers, keeps the copy, as any other.
//
// A host may close a descriptor that it does not know and open its own file under the same number, so each
// knows the file that it was opened for, and is closed, here and by the handler of fork, only while its
// number still gives that file.

#pragma once

#include <cstdint>

#include "platform/posix/descriptor.h"
#include "platform/posix/names.h"

namespace platform {

// Whether the host may have forked, from any thread, since the watch was made. A descriptor opened after the
// watch and asked about once it is registered: a child forked between the open and the registration has a
// copy that no handler knows of, through which it would share whatever lock is taken afterwards, so such a
// descriptor is closed before it is locked, and opened again.
class ForkWatch {
 public:
  ForkWatch();
  bool forked() const;

 private:
  std::uint64_t begun_;
  bool quiet_;  // No fork was under way.
};

class ForkClosedDescriptor {
 public:
  ForkClosedDescriptor() = default;
  explicit ForkClosedDescriptor(Descriptor descriptor);
  ForkClosedDescriptor(ForkClosedDescriptor&& other) noexcept;
  ForkClosedDescriptor& operator=(ForkClosedDescriptor&& other) noexcept;
  ~ForkClosedDescriptor();

  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }
  // Whether the number still gives the file that it was opened for: false in a forked child whose handler
  // closed it, and where the host has put a file of its own in its place, which is not ours to write, lock,
  // unlock or close. Asks the system.
  bool is_own() const;
  FileIdentity identity() const { return identity_; }

 private:
  void close();

  int descriptor_ = -1;
  int slot_ = -1;
  FileIdentity identity_;
};

}  // namespace platform
