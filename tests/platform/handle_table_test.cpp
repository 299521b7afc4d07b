/*
 * Checks that a handle finds its object only while it is live and asked for by the right type,
 * that erased handles are not given out again, and that a full table refuses.
 */
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace platform {
namespace {

TEST(HandleTable, FindsOnlyALiveHandleOfTheRightKind) {
  HandleTable table;
  const Handle handle = table.insert(std::make_shared<int>(7));
  // Shares ownership, so the 7 can still be read at the end, after the handle is erased.
  const std::shared_ptr held = table.find<int>(handle);
  ASSERT_TRUE(held);
  EXPECT_FALSE(table.find<float>(handle));
  for (const Handle forged : {kNoHandle, 1U, handle + 1, handle ^ 0x30000, ~0U}) {
    EXPECT_FALSE(table.find<int>(forged)) << forged;
    EXPECT_FALSE(table.erase(forged)) << forged;
  }

  EXPECT_TRUE(table.erase(handle));
  // Gives the table a chance to reuse the freed place; the old handle must not find the 8.
  table.insert(std::make_shared<int>(8));
  EXPECT_FALSE(table.find<int>(handle));
  EXPECT_FALSE(table.erase(handle));
  EXPECT_EQ(*held, 7);
}

TEST(HandleTable, NeverGivesAHandleTwice) {
  HandleTable table;
  const auto object = std::make_shared<int>();
  std::unordered_set<Handle> seen{kNoHandle};
  // More rounds than 16 bits can number (65536), though one object at most is in the table at a
  // time.
  for (int i = 0; i < 70000; ++i) {
    const Handle handle = table.insert(object);
    ASSERT_TRUE(seen.insert(handle).second) << i;
    table.erase(handle);
  }
}

TEST(HandleTable, RefusesWhenFull) {
  HandleTable table;
  const auto object = std::make_shared<int>();
  for (int i = 0; i < 65535; ++i) ASSERT_NE(table.insert(object), kNoHandle);
  EXPECT_EQ(table.insert(object), kNoHandle);
}

}  // namespace
}  // namespace platform
