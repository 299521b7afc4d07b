// A host may make a child with the system call itself, so that no handler of fork() runs in it.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/robustness/linked_host.h"

namespace test {
namespace {

TEST(RawFork, AChildChecksItsOwnTextAndLeavesItsParentsRecordsAlone) {
  const Files files;
  LinkedHost host(files);
  std::u16string text = u"etxea handia da";
  ASSERT_TRUE(host.Accepts(text));
  const CheckStatusRecord before = host.result;
  std::fflush(nullptr);

  const auto child = static_cast<pid_t>(syscall(SYS_fork));
  if (child == 0) {
    text[3] = u'a';
    const bool own_answer = host.Check(SPELLER_CMD_VERIFY, text) == SPELLER_OK &&
                            host.result.status == SPELLER_STATUS_UNKNOWN_WORD &&
                            host.result.error_start == 0 && host.result.error_length == 5;
    _exit(own_answer ? EXIT_SUCCESS : EXIT_FAILURE);
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitFor(child), 0) << "the child got another answer";
  EXPECT_EQ(std::memcmp(&host.result, &before, sizeof before), 0);
  EXPECT_EQ(text, u"etxea handia da");
}

}  // namespace
}  // namespace test
