// What only Windows can get wrong: renames that wait for other programs.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/file.h"
#include "tests/support/files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program that has the file open without letting it be deleted keeps it from being renamed over. The
// caller's limit is a part of what its call may wait in all.
TEST(WindowsFiles, AReplaceWaitsForOthersToCloseTheFileNoLongerThanItMay) {
  const test::TempFolder folder;
  const fs::path file = folder.Write("list", "old");
  const HANDLE other = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::optional held = LockedFile::open(file.u16string(), LockedFile::Mode::change, 1s);
  ASSERT_TRUE(held);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(held->replace([](const ByteWriter& write) { return write("new"); }, 200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  held.reset();
  CloseHandle(other);
  EXPECT_EQ(test::ReadFile(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << "a draft was left behind";
}

}  // namespace
}  // namespace platform
