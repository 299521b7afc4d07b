#include "platform/threads.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace platform {
namespace {

// Each thread enters the lock again inside itself and reads, yields and writes a count, which loses updates
// unless the lock keeps out every other thread until the outer entry is left.
TEST(CriticalSection, ItsOwnerEntersAgainAndNoOtherThreadGetsInUntilItHasLeftAsOftenAsItEntered) {
  CriticalSection lock;
  int count = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round) {
          const std::lock_guard outer(lock);
          const int seen = count;
          std::this_thread::yield();
          const std::lock_guard inner(lock);
          count = seen + 1;
        }
      });
    }
  }
  EXPECT_EQ(count, kThreads * kRounds);
}

}  // namespace
}  // namespace platform
