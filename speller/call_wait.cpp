#include "speller/call_wait.h"

#include <algorithm>
#include <utility>

namespace speller {
namespace {

// The mutex keeps calls from running side by side. A call entered from inside another puts its count over the
// outer one's, which goes on from where it was once the inner call returns.
constinit CallWaits* current = nullptr;

}  // namespace

CallWaits::CallWaits(std::chrono::steady_clock::duration waited_for_turn)
    : outer_(std::exchange(current, this)), waited_(waited_for_turn) {}

CallWaits::~CallWaits() { current = outer_; }

CallWait::CallWait(std::chrono::milliseconds wanted)
    : start_(std::chrono::steady_clock::now()), limit_(wanted) {
  if (!current) return;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(kLongestCallWait - current->waited_);
  limit_ = std::clamp(left, std::chrono::milliseconds(0), wanted);
}

CallWait::~CallWait() {
  if (current) current->waited_ += std::chrono::steady_clock::now() - start_;
}

}  // namespace speller
