/*
 * Checks that a named mutex can be entered repeatedly by its owner, keeps other threads out until
 * the last unlock, and reports once that its owner died. Ownership goes by thread, so the probes
 * run on a second thread, and the death takes a child process.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "tests/support/system.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* kName = "Tzelko2_Test_Mutex";

WaitResult TryOnAnotherThread() {
  return std::async(std::launch::async,
                    [] {
                      const auto mutex = NamedMutex::open(kName);
                      const WaitResult result = mutex->lock(20ms);
                      // Unlocking must fail for a thread that timed out, as it owns nothing.
                      EXPECT_EQ(mutex->unlock(), result == WaitResult::acquired);
                      return result;
                    })
      .get();
}

TEST(NamedMutex, KeepsOthersOutUntilItsOwnerHasLeftAsOftenAsItEntered) {
  const auto mutex = NamedMutex::open(kName);
  ASSERT_TRUE(mutex);
  ASSERT_EQ(mutex->lock(0ms), WaitResult::acquired);
  ASSERT_EQ(mutex->lock(0ms), WaitResult::acquired);
  EXPECT_TRUE(mutex->unlock());
  EXPECT_EQ(TryOnAnotherThread(), WaitResult::timed_out);
  EXPECT_TRUE(mutex->unlock());
  EXPECT_EQ(TryOnAnotherThread(), WaitResult::acquired);
}

const test::ChildTask kDieHoldingTheMutex("die-holding-the-test-mutex", []() -> int {
  const auto mutex = NamedMutex::open(kName);
  // _Exit runs no destructors, so the mutex is still held when the process ends. Code 0 tells that
  // the lock was taken.
  std::_Exit(mutex->lock(0ms) == WaitResult::acquired ? 0 : 1);
});

TEST(NamedMutex, IsAbandonedOnceByAProcessThatDiesHoldingIt) {
  const auto mutex = NamedMutex::open(kName);
  ASSERT_TRUE(test::RunInChildProcess(kDieHoldingTheMutex));
  // Abandoned still grants ownership, so the unlock succeeds and the next thread gets a plain
  // `acquired`.
  EXPECT_EQ(mutex->lock(5s), WaitResult::abandoned);
  EXPECT_TRUE(mutex->unlock());
  EXPECT_EQ(TryOnAnotherThread(), WaitResult::acquired);
}

}  // namespace
}  // namespace platform
