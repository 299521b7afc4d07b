// A descriptor that is closed only while its number still gives the file or folder that it was opened for.
// A host may close descriptors that it does not know and open files of its own, which then get their numbers;
// closing one of those would take the host's file from it, and with it the locks that the host holds.

#pragma once

#include <utility>

#include "platform/posix/descriptor.h"
#include "platform/posix/names.h"

namespace platform {

class OwnDescriptor {
 public:
  OwnDescriptor() = default;
  // One whose file cannot be told is closed at once: nothing could confirm it later.
  explicit OwnDescriptor(Descriptor descriptor) {
    if (const std::optional identity = descriptor ? identity_of(descriptor.get()) : std::nullopt) {
      identity_ = *identity;
      descriptor_ = descriptor.release();
    }
  }
  OwnDescriptor(OwnDescriptor&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)), identity_(other.identity_) {}
  OwnDescriptor& operator=(OwnDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      descriptor_ = std::exchange(other.descriptor_, -1);
      identity_ = other.identity_;
    }
    return *this;
  }
  ~OwnDescriptor() { close(); }

  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }

 private:
  void close() {
    if (descriptor_ < 0) return;
    if (identity_of(descriptor_) == identity_) ::close(descriptor_);
    descriptor_ = -1;
  }

  int descriptor_ = -1;
  FileIdentity identity_;
};

}  // namespace platform
