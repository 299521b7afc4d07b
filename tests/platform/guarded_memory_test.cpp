/*
 * Checks that copies to and from doubtful addresses report failure instead of crashing.
 * FencedMemory supplies places right before memory that cannot be accessed, and a read-only place,
 * so the tests can set exactly how many bytes are there.
 */
#include "platform/guarded_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/support/system.h"

namespace platform {
namespace {

TEST(GuardedMemory, CopiesWhatIsThere) {
  const test::FencedMemory memory;
  int on_stack = 0;
  for (int* theirs : {&on_stack, memory.Fence<int>(1)}) {
    EXPECT_TRUE(write_value(theirs, 1069));
    EXPECT_EQ(*theirs, 1069);
    EXPECT_EQ(read_value(theirs), 1069);
  }
  EXPECT_EQ(read_value(memory.ReadOnly<int>()), 0);
}

TEST(GuardedMemory, ABadPointerIsAFailure) {
  const test::FencedMemory memory;
  char ours[8] = {};
  // Fence(4) has 4 of the 8 bytes, so the copy fails halfway. The last pointer is so high that 8
  // bytes would run past the end of the address space.
  char* const pointers[] = {nullptr, reinterpret_cast<char*>(16), memory.Fence(), memory.Fence(4),
                            reinterpret_cast<char*>(UINTPTR_MAX - 2)};
  for (char* theirs : pointers) {
    EXPECT_FALSE(read_memory(ours, theirs, sizeof ours)) << static_cast<void*>(theirs);
    EXPECT_FALSE(write_memory(theirs, ours, sizeof ours)) << static_cast<void*>(theirs);
  }
  EXPECT_FALSE(write_value(memory.ReadOnly<int>(), 1));
}

TEST(GuardedMemory, AStringMayEndJustBeforeAnUnreadablePage) {
  const test::FencedMemory memory;
  char16_t buffer[64];
  for (const std::size_t misalignment : {0, 1}) {
    // The literal takes 10 bytes with its terminator. Fence(10) ends right at the fence, and
    // Fence(11) starts one byte earlier, which makes the address odd.
    char* text = memory.Fence(sizeof u"etxe" + misalignment);
    std::memcpy(text, u"etxe", sizeof u"etxe");
    EXPECT_EQ(read_string(buffer, reinterpret_cast<const char16_t*>(text)), 4U);
    EXPECT_EQ(std::u16string_view(buffer, 4), u"etxe");
  }
}

TEST(GuardedMemory, AStringWithoutATerminatorIsReadOnlyAsFarAsAsked) {
  const test::FencedMemory memory;
  std::memcpy(memory.Fence(4), "etxe", 4);
  char buffer[5];
  // Four units fill the span, so no terminator is looked for. With room for five, the next read
  // would cross the fence, and the result is nullopt.
  EXPECT_EQ(read_string(std::span(buffer, 4), memory.Fence(4)), 4U);
  EXPECT_EQ(read_string(buffer, memory.Fence(4)), std::nullopt);

  const char on_stack[] = "ur";
  EXPECT_EQ(read_string(buffer, on_stack), 2U);
}

}  // namespace
}  // namespace platform
