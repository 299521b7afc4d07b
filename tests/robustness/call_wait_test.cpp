#include "speller/call_wait.h"

#include <gtest/gtest.h>

namespace speller {
namespace {

using namespace std::chrono_literals;

// What the call waited for its turn leaves less for the lists, and a call made from inside another counts
// its own.
TEST(CallWaits, NoCallWaitsLongerInAllThanItsAnswerAllows) {
  EXPECT_EQ(CallWait(10s).limit(), 10s) << "outside a call";
  const CallWaits call(45s);
  EXPECT_EQ(CallWait(10s).limit(), 5s);
  EXPECT_EQ(CallWait(1s).limit(), 1s);
  {
    const CallWaits inner(0s);
    EXPECT_EQ(CallWait(10s).limit(), 10s);
  }
  const CallWaits late(60s);
  EXPECT_EQ(CallWait(10s).limit(), 0s);
}

}  // namespace
}  // namespace speller
