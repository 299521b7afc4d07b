#include "platform/posix/fork_closed.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <utility>

namespace platform {
namespace {

// A call holds a list and the draft of its new file; the rest is room for threads that call at once.
constexpr std::size_t kSlots = 16;
constexpr int kNoSlot = -1;
constexpr int kFreeSlot = 0;
constexpr int kClosedByFork = -1;

struct ModuleState {
  // Each open descriptor plus one, which the handler of fork turns into kClosedByFork in the child.
  std::array<std::atomic<int>, kSlots> slots{};
  std::atomic<bool> handler_installed = false;
};
constinit ModuleState module;

void close_in_child() {
  for (std::atomic<int>& slot : module.slots) {
    if (const int held = slot.load(); held > kFreeSlot) {
      ::close(held - 1);
      slot = kClosedByFork;
    }
  }
}

int take_slot(int descriptor) {
  if (!module.handler_installed.exchange(true)) pthread_atfork(nullptr, nullptr, close_in_child);
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    int free = kFreeSlot;
    if (module.slots[slot].compare_exchange_strong(free, descriptor + 1)) return static_cast<int>(slot);
  }
  return kNoSlot;
}

}  // namespace

ForkClosedDescriptor::ForkClosedDescriptor(Descriptor descriptor) : descriptor_(descriptor.release()) {
  if (descriptor_ >= 0) slot_ = take_slot(descriptor_);
}

ForkClosedDescriptor::ForkClosedDescriptor(ForkClosedDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), slot_(std::exchange(other.slot_, kNoSlot)) {}

ForkClosedDescriptor& ForkClosedDescriptor::operator=(ForkClosedDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    slot_ = std::exchange(other.slot_, kNoSlot);
  }
  return *this;
}

ForkClosedDescriptor::~ForkClosedDescriptor() { close(); }

bool ForkClosedDescriptor::is_open() const {
  return descriptor_ >= 0 && (slot_ == kNoSlot || module.slots[slot_].load() != kClosedByFork);
}

// The slot goes first: a child forked between the two keeps a copy, but never closes a number that is
// somebody else's by then.
void ForkClosedDescriptor::close() {
  if (descriptor_ < 0) return;
  const bool closed_by_fork = slot_ != kNoSlot && module.slots[slot_].exchange(kFreeSlot) == kClosedByFork;
  if (!closed_by_fork) ::close(descriptor_);
  descriptor_ = -1;
  slot_ = kNoSlot;
}

}  // namespace platform
