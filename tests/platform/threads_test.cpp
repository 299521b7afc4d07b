#include "platform/threads.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Each thread enters the lock again inside itself and reads, yields and writes a count, which loses updates
// unless the lock keeps out every other thread until the outer entry is left. A lock that misses a wake-up
// leaves a thread asleep for good, which a few passes bring about where it can happen; the test then fails
// when its time is up and leaves the sleepers behind.
TEST(CriticalSection, ItsOwnerEntersAgainAndNoOtherThreadGetsInUntilItHasLeftAsOftenAsItEntered) {
  constexpr int kPasses = 20;
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (int pass = 0; pass < kPasses; ++pass) {
    struct Shared {
      CriticalSection lock;
      int count = 0;
    };
    const auto shared = std::make_shared<Shared>();
    std::vector<std::future<void>> finished;
    for (int i = 0; i < kThreads; ++i) {
      std::promise<void> done;
      finished.push_back(done.get_future());
      std::thread([shared, done = std::move(done)]() mutable {
        for (int round = 0; round < kRounds; ++round) {
          const std::lock_guard outer(shared->lock);
          const int seen = shared->count;
          std::this_thread::yield();
          const std::lock_guard inner(shared->lock);
          shared->count = seen + 1;
        }
        done.set_value();
      }).detach();
    }
    for (const auto& thread : finished)
      ASSERT_EQ(thread.wait_until(deadline), std::future_status::ready) << "a thread was never woken";
    EXPECT_EQ(shared->count, kThreads * kRounds);
  }
}

}  // namespace
}  // namespace platform
