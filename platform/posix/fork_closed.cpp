#include "platform/posix/fork_closed.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <optional>
#include <utility>

namespace platform {
namespace {

// A call holds a list and the draft of its new file; the rest is room for threads that call at once.
constexpr std::size_t kSlots = 16;
constexpr int kNoSlot = -1;
constexpr int kFreeSlot = 0;
constexpr int kClosedByFork = -1;
// Taken, and its file not yet written down.
constexpr int kTakenSlot = -2;

// The file that a descriptor of the table was opened for.
struct KnownFile {
  std::atomic<dev_t> device = 0;
  std::atomic<ino_t> inode = 0;
};

struct ModuleState {
  // Each open descriptor plus one, which the handler of fork turns into kClosedByFork in the child.
  std::array<std::atomic<int>, kSlots> slots{};
  std::array<KnownFile, kSlots> files{};
  // Forks that the handlers saw begin, and end in the parent.
  std::atomic<std::uint64_t> forks_begun = 0;
  std::atomic<std::uint64_t> forks_ended = 0;
};
constinit ModuleState module;

void count_begun() { ++module.forks_begun; }
void count_ended() { ++module.forks_ended; }

bool gives(int descriptor, FileIdentity file) {
  const std::optional identity = identity_of(descriptor);
  return identity && *identity == file;
}

// fstat and close are safe to call between fork and exec. In the child the fork has ended too.
void close_in_child() {
  count_ended();
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (const int held = module.slots[slot].load(); held > kFreeSlot) {
      const FileIdentity file{module.files[slot].device.load(), module.files[slot].inode.load()};
      if (gives(held - 1, file)) ::close(held - 1);
      module.slots[slot] = kClosedByFork;
    }
  }
}

// Every thread waits for the first to have installed them.
void install_handlers() {
  [[maybe_unused]] static const int installed = pthread_atfork(count_begun, count_ended, close_in_child);
}

int take_slot(int descriptor, FileIdentity file) {
  install_handlers();
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    int free = kFreeSlot;
    if (!module.slots[slot].compare_exchange_strong(free, kTakenSlot)) continue;
    module.files[slot].device = file.device;
    module.files[slot].inode = file.inode;
    module.slots[slot] = descriptor + 1;
    return static_cast<int>(slot);
  }
  return kNoSlot;
}

}  // namespace

// A fork whose handler had begun before the watch may yet come after it.
ForkWatch::ForkWatch() {
  install_handlers();
  const std::uint64_t ended = module.forks_ended;
  begun_ = module.forks_begun;
  quiet_ = begun_ == ended;
}

bool ForkWatch::forked() const { return !quiet_ || module.forks_begun != begun_; }

// A descriptor whose file cannot be told is closed at once: nothing could confirm it later.
ForkClosedDescriptor::ForkClosedDescriptor(Descriptor descriptor) {
  const std::optional identity = descriptor ? identity_of(descriptor.get()) : std::nullopt;
  if (!identity) return;
  descriptor_ = descriptor.release();
  identity_ = *identity;
  slot_ = take_slot(descriptor_, identity_);
}

ForkClosedDescriptor::ForkClosedDescriptor(ForkClosedDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      slot_(std::exchange(other.slot_, kNoSlot)),
      identity_(other.identity_) {}

ForkClosedDescriptor& ForkClosedDescriptor::operator=(ForkClosedDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    slot_ = std::exchange(other.slot_, kNoSlot);
    identity_ = other.identity_;
  }
  return *this;
}

ForkClosedDescriptor::~ForkClosedDescriptor() { close(); }

bool ForkClosedDescriptor::is_own() const {
  return descriptor_ >= 0 && (slot_ == kNoSlot || module.slots[slot_].load() != kClosedByFork) &&
         gives(descriptor_, identity_);
}

// The slot goes first: a child forked between the two keeps a copy, but never closes a number that is
// somebody else's by then.
void ForkClosedDescriptor::close() {
  if (descriptor_ < 0) return;
  const bool closed_by_fork = slot_ != kNoSlot && module.slots[slot_].exchange(kFreeSlot) == kClosedByFork;
  if (!closed_by_fork && gives(descriptor_, identity_)) ::close(descriptor_);
  descriptor_ = -1;
  slot_ = kNoSlot;
}

}  // namespace platform
