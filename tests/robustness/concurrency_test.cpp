/*
 * Changes one user dictionary from several threads or processes at once, then compares the file
 * with the words that must remain. Workers add words of their own and delete the odd-numbered
 * ones, so the expected set can be computed whatever order they ran in. The threads open their own
 * sessions, two forked children inherit one host, and the grouped processes first take on a user
 * or a mutex of their group. The file is read only after the workers have ended.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/robustness/linked_host.h"
#include "tests/support/posix/users.h"
#include "tests/support/system.h"

namespace test {
namespace {

// The worker picks the second letter, and the number the next two in base 26: worker 1 with number
// 28 gives "wbbce". Words stay distinct while the worker is below 26 and the number below 676.
std::u16string WordOf(int worker, int number) {
  return {u'w', static_cast<char16_t>(u'a' + worker), static_cast<char16_t>(u'a' + number / 26),
          static_cast<char16_t>(u'a' + number % 26), u'e'};
}

// Adds words of the worker's own, and deletes every other one again.
bool AddAndDelete(LinkedHost& host, int worker, int count) {
  for (int number = 0; number < count; ++number) {
    const std::u16string word = WordOf(worker, number);
    // The form with an ending must be accepted at once, so the new entry has to work in this
    // session and not merely stand in the file.
    if (SpellerAddUdr(host.id, host.dictionary(), word.c_str()) != SPELLER_OK || !host.Accepts(word + u"ko"))
      return false;
    if (number % 2 == 1 && SpellerDelUdr(host.id, host.dictionary(), word.c_str()) != SPELLER_OK)
      return false;
  }
  return true;
}

// zizare is there from the start. The step of two mirrors the deletions in AddAndDelete, so the
// two must change together: 8 workers with 10 words each leave 1 + 8 * 5 = 41 words.
WordSet WordsKept(int workers, int count) {
  WordSet words{u"zizare"};
  for (int worker = 0; worker < workers; ++worker) {
    for (int number = 0; number < count; number += 2) words.insert(WordOf(worker, number));
  }
  return words;
}

TEST(Concurrency, EightThreadsWithSessionsOfTheirOwn) {
  constexpr int kThreads = 8;
  constexpr int kWords = 10;
  const Files files;
  std::vector<std::jthread> threads;
  for (int worker = 0; worker < kThreads; ++worker) {
    // The worker's number is captured by value because the loop changes it while the thread runs.
    threads.emplace_back([&, worker] {
      // Short sessions, so that the networks come and go while others are at work.
      for (int life = 0; life < 20; ++life) {
        LinkedHost host(files);
        EXPECT_TRUE(host.Accepts(u"etxea handia da, zizarea."));
        EXPECT_EQ(host.Check(SPELLER_CMD_SUGGEST, u"etxaa"), SPELLER_OK);
        EXPECT_EQ(std::u16string(host.buffer), u"etxea");
        // A worker changes the dictionary only in the life that bears its own number, and just
        // checks text in the others. The number of threads must therefore not exceed the 20 lives,
        // or some worker would never write.
        EXPECT_TRUE(life != worker || AddAndDelete(host, worker, kWords));
      }
    });
  }
  // Destroying the threads joins them, which has to come before the file is read.
  threads.clear();
  EXPECT_EQ(files.WordsInDictionary(), WordsKept(kThreads, kWords));
}

TEST(Concurrency, TwoProcessesChangingOneDictionaryLoseNothing) {
  constexpr int kWords = 100;
  const Files files;
  LinkedHost host(files);
  // Each child works on its own copy of the host, session and handles included, so the parent can
  // judge the result only by the file.
  const int first = StartChild([&] { return AddAndDelete(host, 0, kWords); });
  const int second = StartChild([&] { return AddAndDelete(host, 1, kWords); });
  EXPECT_EQ(WaitFor(first), 0);
  EXPECT_EQ(WaitFor(second), 0);
  EXPECT_EQ(files.WordsInDictionary(), WordsKept(2, kWords));
}

// Groups of processes that take turns within a group, by the named mutex, but not with the other group.
class SeparateGroups : public testing::Test {
 protected:
  static constexpr int kGroups = 2;
  static constexpr int kProcessesPerGroup = 4;
  static constexpr int kWords = 40;

  SeparateGroups() {
    // Every group may make drafts beside the dictionary, and change it.
    namespace fs = std::filesystem;
    fs::permissions(files.folder.path(), fs::perms::all);
    fs::permissions(files.dictionary, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::group_write | fs::perms::others_read |
                                          fs::perms::others_write);
  }

  // `enter` gives each process its group's identity before it first calls the library.
  void RunGroups(const std::function<bool(int group)>& enter) {
    std::vector<int> children;
    for (int worker = 0; worker < kGroups * kProcessesPerGroup; ++worker) {
      // The order matters: the state inherited through the fork goes first, then the process takes
      // its group's identity, and only then does it open a session. Workers 0 to 3 form group 0,
      // and 4 to 7 group 1.
      children.push_back(StartChild([&, worker] {
        ForgetLibraryState();
        if (!enter(worker / kProcessesPerGroup)) return false;
        LinkedHost host(files);
        return AddAndDelete(host, worker, kWords);
      }));
    }
    for (const int child : children) EXPECT_EQ(WaitFor(child), 0);
  }

  void ExpectNoWordLost() const {
    const WordSet saved = files.WordsInDictionary();
    WordSet lost;
    std::ranges::set_difference(WordsKept(kGroups * kProcessesPerGroup, kWords), saved,
                                std::inserter(lost, lost.begin()));
    // The lost words are counted first, out of 8 * 40 / 2 = 160, to make a failure readable. The
    // full comparison after it also catches words that should have been deleted.
    EXPECT_EQ(lost.size(), 0U) << "words lost of " << kGroups * kProcessesPerGroup * kWords / 2;
    EXPECT_EQ(saved, WordsKept(kGroups * kProcessesPerGroup, kWords));
  }

  const Files files;
};

// A folder of the user's own for its home and runtime folder, where the user's named mutex may live.
bool BecomeUser(uid_t user, const TempFolder& folder) {
  const std::filesystem::path own = folder / ("user-" + std::to_string(user));
  // The processes of a group share one user, so all but the first find the folder already made.
  // The change of owner must precede the change of user, since it needs root.
  if (mkdir(own.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
  return chown(own.c_str(), user, user) == 0 && test::BecomeUser(user, own);
}

TEST_F(SeparateGroups, TwoUsersChangingOneDictionaryLoseNothing) {
  if (!IsRoot()) GTEST_SKIP() << "only root can run processes as two other users";
  const uid_t first = UnusedUserId(2001);
  const uid_t users[kGroups] = {first, UnusedUserId(first + 1)};
  RunGroups([&](int group) { return BecomeUser(users[group], files.folder); });
  ExpectNoWordLost();
}

TEST_F(SeparateGroups, ProcessesOfOneUserWithDifferentMutexesLoseNothing) {
  RunGroups([](int group) {
    SeparateNamedMutexes(group);
    return true;
  });
  ExpectNoWordLost();
}

}  // namespace
}  // namespace test
