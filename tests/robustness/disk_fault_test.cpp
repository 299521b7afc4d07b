/*
 * Strikes one write, flush or rename during a change to the dictionary, and checks that the file,
 * the session and the folder agree afterwards. The wrapped system calls at the end ask the plan
 * that a global pointer names, and go straight through while it is null. The tests raise the
 * number of the struck call from 0 until a change ends without reaching it. One test lets the call
 * fail or fall short, the other kills a forked child there.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <csignal>

#include "tests/robustness/linked_host.h"

namespace test {
namespace {

enum class Fault { kError, kDiskFull, kShortWrite, kInterrupted, kDeath };

// Strikes at the n-th write, flush or rename. A full disk takes half of that write and nothing after it;
// after a short write or an interruption the disk is well.
struct Saboteur {
  // Calls are numbered from 0, so more than n calls means that the n-th was made, whether or not
  // the change noticed the fault.
  bool happened() const { return calls > n; }

  // Counts the call and tells whether it is hit. With n = 1 the first call makes the count 1 and
  // passes, and the second makes it 2 = n + 1 and is hit; later ones are hit only on a full disk.
  bool Strikes() {
    // SIGKILL cannot be caught, so the process ends before the real call is made.
    if (calls++ == n && fault == Fault::kDeath) raise(SIGKILL);
    errno = fault == Fault::kDiskFull ? ENOSPC : fault == Fault::kInterrupted ? EINTR : EIO;
    return fault == Fault::kDiskFull ? happened() : calls == n + 1;
  }

  // A flush or rename cannot be short, so it goes through under that fault, but Strikes is asked
  // first so that it still counts.
  bool Fails() { return Strikes() && fault != Fault::kShortWrite; }
  // To be asked after Strikes, which has already counted the call. Later writes to a full disk are
  // past n + 1 and fail whole.
  bool HalvesWrite() const {
    return calls == n + 1 && (fault == Fault::kDiskFull || fault == Fault::kShortWrite);
  }

  Fault fault;
  int n;
  int calls = 0;
};
// Null outside MakeSabotaged, so the writes of the test's own set-up neither fail nor count.
Saboteur* saboteur = nullptr;

// `failure` is the answer expected when the change cannot be made, and `new_bytes` the whole file
// once it has been.
struct Change {
  const char* name;
  SpellerError (*make)(const LinkedHost& host);
  SpellerError failure;
  const char* new_bytes;
};

// Each change starts from the header and zizare and alters the bytes, so the file alone shows
// whether it was made.
constexpr Change kChanges[] = {
    {"add", [](const LinkedHost& host) { return SpellerAddUdr(host.id, host.dictionary(), u"ipurtargi"); },
     SPELLER_ERR_INVALID_ENTRY, "#LID1069\r\nzizare|{mota:3}\r\nipurtargi|{mota:3}\r\n"},
    {"delete", [](const LinkedHost& host) { return SpellerDelUdr(host.id, host.dictionary(), u"zizare"); },
     SPELLER_ERR_FILE_ACCESS, "#LID1069\r\n"},
    {"clear", [](const LinkedHost& host) { return SpellerClearUdr(host.id, host.dictionary()); },
     SPELLER_ERR_CANNOT_CLEAR, "#LID1069\r\n"},
};

// The plan is taken by reference because the caller reads its count of calls afterwards.
SpellerError MakeSabotaged(const Change& change, const LinkedHost& host, Saboteur& plan) {
  saboteur = &plan;
  const SpellerError answer = change.make(host);
  saboteur = nullptr;
  return answer;
}

// A list with a second name is rewritten in place.
std::filesystem::path SecondName(const Files& files) { return files.folder / "other.dic"; }

// Returns whether the change got as far as the fault.
bool FailOnce(const Change& change, Saboteur plan, bool second_name) {
  SCOPED_TRACE(testing::Message() << change.name << ", fault " << static_cast<int>(plan.fault) << " at "
                                  << plan.n << (second_name ? ", in place" : ""));
  const Files files;
  if (second_name)
    std::filesystem::create_hard_link(std::filesystem::path(files.dictionary), SecondName(files));
  const std::string old_bytes = files.DictionaryBytes();
  const auto count_files = [&] {
    return std::distance(std::filesystem::directory_iterator(files.folder.path()), {});
  };
  // Counted after the second name is made, so that link is not mistaken for a draft.
  const auto file_count = count_files();
  LinkedHost host(files);

  const SpellerError answer = MakeSabotaged(change, host, plan);
  EXPECT_THAT(answer, testing::AnyOf(SPELLER_OK, change.failure));
  // A short write must be completed by further writes, so the change succeeds. An interrupted call
  // may end either way. An error or a full disk at call 0 or 1 must fail the change; at later
  // calls both answers pass, provided the file matches the answer.
  if (plan.fault == Fault::kShortWrite) {
    EXPECT_EQ(answer, SPELLER_OK);
  } else if (plan.fault != Fault::kInterrupted && plan.n < 2) {
    EXPECT_EQ(answer, change.failure) << "the bytes were not both written and flushed";
  }
  EXPECT_EQ(files.DictionaryBytes(), answer == SPELLER_OK ? change.new_bytes : old_bytes);
  const WordSet saved = files.WordsInDictionary();
  EXPECT_EQ(host.ListedWords(), saved);
  EXPECT_EQ(host.Accepts(u"zizarea"), saved.contains(u"zizare"));
  EXPECT_EQ(host.Accepts(u"ipurtargia"), saved.contains(u"ipurtargi"));
  EXPECT_EQ(count_files(), file_count) << "a draft was left behind";
  if (second_name) {
    // Renaming a draft over the dictionary would leave the other name with the old file.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(files.dictionary), SecondName(files)));
  }
  return plan.happened();
}

// Writing over a file's own bytes takes no room on the disk, and room for more is had before the first write,
// so a full disk cannot strike a rewrite in place half way.
TEST(DiskFaults, AFailedChangeLeavesFileAndListAsTheyWere) {
  int faults = 0;
  for (const bool second_name : {false, true}) {
    for (const Change& change : kChanges) {
      for (const Fault fault : {Fault::kError, Fault::kDiskFull, Fault::kShortWrite, Fault::kInterrupted}) {
        if (second_name && fault == Fault::kDiskFull) continue;
        // Ends at the first n that the change does not reach: if it makes three calls, 0 to 2
        // strike and n stops at 3.
        int n = 0;
        while (FailOnce(change, {fault, n}, second_name)) ++n;
        EXPECT_GE(n, 2) << "a change is at least a write and a flush";
        faults += n;
      }
    }
  }
  std::printf("%d faults injected\n", faults);
}

// The next change removes what the killed one left of its draft.
TEST(DiskFaults, AProcessKilledInAChangeLeavesTheOldFileOrTheNewAndCostsOneCall) {
  int deaths = 0;
  for (const Change& change : kChanges) {
    // The child counts calls in its own copy of the plan, so the parent learns only from the exit
    // status whether the fault was reached. Status 0 means the change finished first, and ends the
    // loop.
    for (Saboteur plan{Fault::kDeath, 0};; ++plan.n, ++deaths) {
      const Files files;
      const std::string old_bytes = files.DictionaryBytes();
      const auto file_count = std::distance(std::filesystem::directory_iterator(files.folder.path()), {});
      LinkedHost host(files);
      const int status = WaitFor(StartChild([&] { return MakeSabotaged(change, host, plan) == SPELLER_OK; }));
      if (status == 0) break;
      ASSERT_TRUE(WIFSIGNALED(status)) << change.name << plan.n;
      EXPECT_THAT(files.DictionaryBytes(), testing::AnyOf(old_bytes, change.new_bytes))
          << change.name << plan.n;
      // The child died in the middle of a change, and the parent is told so once, by this error.
      // The next call has to work again.
      EXPECT_EQ(host.Check(SPELLER_CMD_VERIFY, u"etxea"), SPELLER_ERR_MUTEX);
      EXPECT_TRUE(host.Accepts(u"etxea"));
      EXPECT_EQ(SpellerAddUdr(host.id, host.dictionary(), u"handia"), SPELLER_OK);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files.folder.path()), {}), file_count)
          << change.name << plan.n << ": a draft was left behind";
    }
  }
  EXPECT_GT(deaths, 0);
  std::printf("%d processes killed\n", deaths);
}

}  // namespace
}  // namespace test

extern "C" {

ssize_t __real_write(int descriptor, const void* bytes, std::size_t count);
int __real_fsync(int descriptor);
int __real_renameat(int from_folder, const char* from, int to_folder, const char* to);

// Asks Strikes exactly once, since asking counts the call. A halved write really puts down its
// half and returns that length, 16 for 33 bytes; otherwise the caller gets -1 with the errno that
// Strikes set.
ssize_t __wrap_write(int descriptor, const void* bytes, std::size_t count) {
  if (!test::saboteur || !test::saboteur->Strikes()) return __real_write(descriptor, bytes, count);
  return test::saboteur->HalvesWrite() ? __real_write(descriptor, bytes, count / 2) : -1;
}

int __wrap_fsync(int descriptor) {
  return test::saboteur && test::saboteur->Fails() ? -1 : __real_fsync(descriptor);
}

// A struck rename is never carried out, so the dictionary keeps its old file under its name.
int __wrap_renameat(int from_folder, const char* from, int to_folder, const char* to) {
  return test::saboteur && test::saboteur->Fails() ? -1 : __real_renameat(from_folder, from, to_folder, to);
}
}
