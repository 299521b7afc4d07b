#include "speller/call_wait.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace speller {
namespace {

// The mutex keeps calls from running side by side. A call entered from inside another puts its count over the
// outer one's, which goes on from where it was once the inner call returns. A call that lost its turn while
// it had given it back ends without it, and must not write what the running calls use, so whatever reads it
// without the mutex reads it whole.
constinit std::atomic<CallWaits*> current = nullptr;

}  // namespace

// The mutex orders what its holders do, so the loads and stores need no order of their own.
CallWaits::CallWaits(std::chrono::steady_clock::duration waited_for_turn)
    : outer_(current.load(std::memory_order_relaxed)), waited_(waited_for_turn) {
  current.store(this, std::memory_order_relaxed);
}

CallWaits::~CallWaits() {
  if (current.load(std::memory_order_relaxed) == this) current.store(outer_, std::memory_order_relaxed);
}

std::chrono::milliseconds CallWaits::left() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestCallWait - waited_);
  return std::max(left, std::chrono::milliseconds(0));
}

CallWaits* CallWaits::SetAside() { return current.exchange(nullptr, std::memory_order_relaxed); }

void CallWaits::PutBack(CallWaits* waits) { current.store(waits, std::memory_order_relaxed); }

CallWait::CallWait(std::chrono::milliseconds wanted)
    : waits_(current.load(std::memory_order_relaxed)),
      start_(std::chrono::steady_clock::now()),
      limit_(wanted) {
  if (waits_) limit_ = std::min(waits_->left(), wanted);
}

CallWait::~CallWait() {
  if (waits_) waits_->Count(std::chrono::steady_clock::now() - start_);
}

}  // namespace speller
