// What only a POSIX system can get wrong: fork, sandboxes, links, pipes and resource limits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/file.h"
#include "platform/guarded_memory.h"
#include "platform/named_mutex.h"
#include "platform/posix/descriptor.h"
#include "platform/say_once.h"
#include "tests/support/files.h"
#include "tests/support/posix/sandbox.h"
#include "tests/support/posix/users.h"
#include "tests/support/system.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// What runs after each opening in this program by a name in a folder, while it is set: what a host's other
// thread may do at that moment.
using OpeningHook = std::function<void(const char* name)>;
std::atomic<const OpeningHook*> after_opening = nullptr;

// Sets the hook for a scope.
class HookOfOpening {
 public:
  explicit HookOfOpening(OpeningHook hook) : hook_(std::move(hook)) { after_opening = &hook_; }
  HookOfOpening(const HookOfOpening&) = delete;
  HookOfOpening& operator=(const HookOfOpening&) = delete;
  ~HookOfOpening() { after_opening = nullptr; }

 private:
  OpeningHook hook_;
};

}  // namespace
}  // namespace platform

extern "C" int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const int opened = static_cast<int>(syscall(SYS_openat, folder, name, flags, mode));
  const int error = errno;
  if (const platform::OpeningHook* hook = platform::after_opening; hook && opened >= 0) (*hook)(name);
  errno = error;
  return opened;
}

namespace platform {
namespace {

template <class Work>
void StartChild(Work work) {
  if (fork() == 0) _exit(work() ? 0 : 1);
}

bool ChildSucceeded() {
  int status = 0;
  return wait(&status) > 0 && status == 0;
}

TEST(GuardedMemory, WorksAfterForkAndInASandbox) {
  const test::FencedMemory memory;
  int* const number = memory.Fence<int>(1);
  ASSERT_TRUE(write_value(number, 1));
  for (const bool sandboxed : {false, true}) {
    StartChild([&] {
      return (!sandboxed || test::RefuseSystemCalls({SYS_process_vm_readv, SYS_process_vm_writev})) &&
             write_value(number, 2) && *number == 2 && read_value(number) == 2 &&
             !read_value(memory.Fence<int>()) && !write_value(memory.ReadOnly<int>(), 2);
    });
    EXPECT_TRUE(ChildSucceeded()) << sandboxed;
    EXPECT_EQ(*number, 1);
  }
}

// A child that the fork system call made while another thread of its parent was writing to the standard
// error finds the stream's lock held by a thread that did not come along; the library's line still goes out.
TEST(SayOnce, ALineGoesOutInAChildForkedWhileAnotherThreadHeldTheStandardError) {
  constexpr std::string_view kLine = "tzelko2: a child's line\n";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::promise<void> locked;
  std::promise<void> forked;
  std::thread writer([&] {
    flockfile(stderr);
    locked.set_value();
    forked.get_future().wait();
    funlockfile(stderr);
  });
  locked.get_future().wait();
  const auto child = static_cast<pid_t>(syscall(SYS_fork));
  if (child == 0) {
    alarm(5);
    static constinit SayOnce say;
    if (dup2(ends[1], STDERR_FILENO) == STDERR_FILENO) say("a child's %s", "line");
    _exit(0);
  }
  forked.set_value();
  writer.join();
  close(ends[1]);
  int status = -1;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0) << "the child hung";
  std::string said(kLine.size() + 1, '\0');
  said.resize(static_cast<std::size_t>(std::max<ssize_t>(read(ends[0], said.data(), said.size()), 0)));
  EXPECT_EQ(said, kLine);
  close(ends[0]);
}

TEST(NamedMutex, ProcessesThatRaceToCreateItShareOne) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 200;
  auto* count = static_cast<int*>(
      mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  for (int i = 0; i < kProcesses; ++i) {
    StartChild([&] {
      const auto mutex = NamedMutex::open("Tzelko2_Race_Mutex");
      for (int round = 0; round < kRounds; ++round) {
        if (mutex->lock(std::chrono::minutes(1)) != WaitResult::acquired) return false;
        const int before = *count;
        sched_yield();
        *count = before + 1;
        mutex->unlock();
      }
      return true;
    });
  }
  for (int i = 0; i < kProcesses; ++i) EXPECT_TRUE(ChildSucceeded());
  EXPECT_EQ(*count, kProcesses * kRounds);
  munmap(count, sizeof(int));
}

// A process that takes the mutex call after call lets one that waits have it in time.
TEST(NamedMutex, OneWhoWaitsGetsTheTurnFromOneWhoTakesItAgainAndAgain) {
  using std::chrono::steady_clock;
  const auto mutex = NamedMutex::open("Tzelko2_Fair_Mutex");
  ASSERT_TRUE(mutex);
  const pid_t greedy = fork();
  if (greedy == 0) {
    const auto own = NamedMutex::open("Tzelko2_Fair_Mutex");
    for (const auto end = steady_clock::now() + std::chrono::seconds(3); steady_clock::now() < end;) {
      if (own->lock(std::chrono::minutes(1)) != WaitResult::acquired) _exit(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      own->unlock();
    }
    _exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  steady_clock::duration longest{};
  for (int turn = 0; turn < 20; ++turn) {
    const auto start = steady_clock::now();
    ASSERT_EQ(mutex->lock(std::chrono::seconds(10)), WaitResult::acquired);
    longest = std::max(longest, steady_clock::now() - start);
    mutex->unlock();
  }
  EXPECT_LT(longest, std::chrono::milliseconds(500));
  int status = 0;
  EXPECT_EQ(waitpid(greedy, &status, 0), greedy);
  EXPECT_EQ(status, 0);
}

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A runtime folder and a home folder, both private to start with. The mutex is opened there once, so that its
// object is in the runtime folder.
struct MutexFolders {
  MutexFolders() {
    fs::create_directory(run);
    fs::create_directory(home);
    fs::permissions(run, fs::perms::owner_all);
    fs::permissions(home, fs::perms::owner_all);
    EXPECT_TRUE(Open());
    object = fs::directory_iterator(run)->path();
  }

  // The library reads the variables anew at every opening.
  bool Open() const {
    const ScopedVariable runtime_folder("XDG_RUNTIME_DIR", run.c_str());
    const ScopedVariable home_folder("HOME", home.c_str());
    return NamedMutex::open("Tzelko2_Folder_Mutex") != nullptr;
  }

  void MoveAsideForALink(const fs::path& link) const {
    fs::rename(link, link.string() + "-aside");
    fs::create_symlink(link.string() + "-aside", link);
  }

  const test::TempFolder folder;
  const fs::path run = folder / "run";
  const fs::path home = folder / "home";
  const fs::path own = home / ".tzelko2";
  fs::path object;
};

// Where neither is fit, the mutex falls back to places that the test cannot keep to itself; those have tests
// of their own, as another user.
enum class Place { runtime_folder, beneath_home };

struct FolderCase {
  const char* what;
  void (*spoil)(const MutexFolders&);
  Place expected;
};

void CheckWhereTheMutexLives(std::span<const FolderCase> cases) {
  for (const auto& [what, spoil, expected] : cases) {
    const MutexFolders folders;
    spoil(folders);
    EXPECT_TRUE(folders.Open()) << what;
    EXPECT_EQ(fs::exists(folders.own), expected == Place::beneath_home) << what;
  }
}

constexpr auto kWritableByOthers = fs::perms::all;

TEST(NamedMutex, LivesInAPrivateRuntimeFolderElseInAFolderOfItsOwnBeneathHome) {
  const FolderCase cases[] = {
      {"a private runtime folder", [](const MutexFolders&) {}, Place::runtime_folder},
      {"no runtime folder", [](const MutexFolders& f) { fs::remove_all(f.run); }, Place::beneath_home},
      {"a runtime folder that others can write",
       [](const MutexFolders& f) { fs::permissions(f.run, kWritableByOthers); }, Place::beneath_home},
      {"a runtime folder that is a link", [](const MutexFolders& f) { f.MoveAsideForALink(f.run); },
       Place::beneath_home},
      // Only the user reaches it, through the private folder.
      {"an object that others could write",
       [](const MutexFolders& f) { fs::permissions(f.object, kWritableByOthers); }, Place::runtime_folder},
      {"an object that is a link", [](const MutexFolders& f) { f.MoveAsideForALink(f.object); },
       Place::beneath_home},
      {"a home that others can write",
       [](const MutexFolders& f) {
         fs::remove_all(f.run);
         fs::permissions(f.home, kWritableByOthers);
       },
       Place::beneath_home},
  };
  CheckWhereTheMutexLives(cases);

  const MutexFolders folders;
  fs::remove_all(folders.run);
  ASSERT_TRUE(folders.Open());
  EXPECT_EQ(fs::status(folders.own).permissions(), fs::perms::owner_all);
}

void GiveAway(const fs::path& path) {
  const uid_t stranger = test::UnusedUserId(2011);
  EXPECT_EQ(lchown(path.c_str(), stranger, stranger), 0) << path;
}

TEST(NamedMutex, RefusesWhatAnotherUserOwns) {
  if (!test::IsRoot()) GTEST_SKIP() << "only root can give a file to another user";
  const FolderCase cases[] = {
      {"a runtime folder", [](const MutexFolders& f) { GiveAway(f.run); }, Place::beneath_home},
      {"the object", [](const MutexFolders& f) { GiveAway(f.object); }, Place::beneath_home},
  };
  CheckWhereTheMutexLives(cases);
}

TEST(PosixFiles, ReplacingFollowsALinkAndKeepsPermissions) {
  const test::TempFolder folder;
  const fs::path target = folder.Write("target", "old");
  const fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target, permissions);
  fs::create_symlink("target", folder / "link");

  ASSERT_TRUE(replace_file((folder / "link").u16string(), "new"));
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), permissions);
}

// One who opens a list while it is being made, as another session may, finds it whole or not at all: its
// first reader would otherwise take it for an empty file of the other encoding.
TEST(PosixFiles, ANewFileIsNeverFoundWithoutItsBytes) {
  const test::TempFolder folder;
  const fs::path file = folder / "list";
  std::vector<std::string> found;
  {
    const HookOfOpening hook([&](const char*) {
      if (fs::exists(file)) found.push_back(test::ReadFile(file));
    });
    ASSERT_TRUE(create_file(file.u16string(), "\xFF\xFE"));
  }
  EXPECT_EQ(test::ReadFile(file), "\xFF\xFE");
  for (const std::string& bytes : found) EXPECT_EQ(bytes, "\xFF\xFE");
}

TEST(PosixFiles, ANewFileIsTheOwnersAloneAndAReplacementKeepsTheOwnerAndMode) {
  const test::TempFolder folder;
  const fs::path file = folder / "list";
  const mode_t old_mask = umask(S_IWGRP | S_IWOTH);
  ASSERT_TRUE(create_file(file.u16string(), "old"));
  umask(old_mask);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const uid_t owner = test::IsRoot() ? test::UnusedUserId(3001) : geteuid();
  ASSERT_EQ(chown(file.c_str(), owner, static_cast<gid_t>(-1)), 0);
  ASSERT_TRUE(replace_file(file.u16string(), "new"));
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & ALLPERMS, S_IRUSR | S_IWUSR | S_IRGRP);
  EXPECT_EQ(status.st_uid, owner);
}

// A forked child shares the descriptor's open file description, and with it any lock taken through it. The
// holder lets go of the lock by ending its hold, or by dying in the middle of it, whenever the fork came.
TEST(PosixFiles, ALockIsLetGoOfThoughAForkedChildHasItsDescriptor) {
  const test::TempFolder folder;
  const std::u16string list = folder.Write("list", "old").u16string();
  struct Case {
    const char* what;
    bool dies;
    bool forks_at_the_open;  // Before the descriptor is known to the handler of fork.
  };
  const Case cases[] = {
      {"the holder let go", false, false},
      {"the holder died", true, false},
      {"the holder died, forked just after the open", true, true},
  };
  for (const auto& [what, dies, forks_at_the_open] : cases) {
    SCOPED_TRACE(what);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t holder = fork();
    if (holder == 0) {
      const auto fork_child = [] {
        const pid_t child = fork();
        if (child == 0) {
          pause();
          _exit(0);
        }
        return child;
      };
      pid_t child = 0;
      std::optional held = [&] {
        const HookOfOpening hook([&](const char* name) {
          if (forks_at_the_open && child == 0 && std::string_view(name) == "list") child = fork_child();
        });
        return LockedFile::open(list, LockedFile::Mode::change, std::chrono::seconds(1));
      }();
      if (!forks_at_the_open) child = fork_child();
      const bool had_it = held.has_value() && child > 0;
      if (!dies) held.reset();
      if (write(ends[1], &child, sizeof child) != sizeof child || dies) _exit(had_it ? 0 : 1);
      pause();
    }
    pid_t child = 0;
    ASSERT_EQ(read(ends[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    if (dies) {
      int status = -1;
      EXPECT_EQ(waitpid(holder, &status, 0), holder);
      EXPECT_EQ(status, 0) << "the holder had no lock";
    }
    EXPECT_TRUE(LockedFile::open(list, LockedFile::Mode::change, std::chrono::milliseconds(200)));
    if (child > 0) kill(child, SIGKILL);
    if (!dies) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    close(ends[0]);
    close(ends[1]);
  }
}

// One who lets go of a lock and takes it again at once, or who began to wait later, would win against those
// asleep between their tries, and so would everyone once the holder had kept the file long.
TEST(PosixFiles, WhoWaitsLongestForALockGetsItNextHoweverLongItWasHeld) {
  using namespace std::chrono_literals;
  constexpr int kRivals = 8;
  const test::TempFolder folder;
  const std::u16string list = folder.Write("list", "old").u16string();
  const auto take = [&] { return LockedFile::open(list, LockedFile::Mode::change, 10s); };
  auto* const turns = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(turns, MAP_FAILED);
  for (const std::chrono::milliseconds hold : {200ms, 1500ms, 3000ms}) {
    SCOPED_TRACE(testing::Message() << "held for " << hold.count() << " ms");
    turns->store(0);
    std::optional first = take();
    ASSERT_TRUE(first);
    int waiters_turn = -1;
    std::thread waiter([&] {
      const std::optional held = take();
      waiters_turn = held ? turns->fetch_add(1) : -1;
    });
    std::this_thread::sleep_for(50ms);
    std::vector<pid_t> rivals;
    for (int rival = 0; rival < kRivals; ++rival) {
      rivals.push_back(fork());
      if (rivals.back() != 0) continue;
      for (;;) {
        const std::optional held = take();
        turns->fetch_add(1);
        std::this_thread::sleep_for(2ms);
      }
    }
    std::this_thread::sleep_for(hold);
    first.reset();
    waiter.join();
    EXPECT_EQ(waiters_turn, 0);
    for (const pid_t rival : rivals) {
      kill(rival, SIGKILL);
      waitpid(rival, nullptr, 0);
    }
  }
  munmap(turns, sizeof(std::atomic<int>));
}

// Whoever may write the folder can put another file, or a link, under the list's name while it is held.
TEST(PosixFiles, AReplacementWritesNothingOnceTheNameNoLongerHoldsTheFileOpened) {
  const test::TempFolder folder;
  const fs::path private_file = folder.Write("private", "secret");
  const fs::path list = folder.Write("list", "old");
  const std::pair<const char*, std::function<void()>> swaps[] = {
      {"another file", [&] { fs::rename(folder.Write("other", "other"), list); }},
      {"a link to a private file", [&] {
         fs::remove(list);
         fs::create_symlink(private_file, list);
       }}};
  for (const auto& [name, swap] : swaps) {
    SCOPED_TRACE(name);
    fs::remove(list);
    folder.Write("list", "old");
    std::optional held =
        LockedFile::open(list.u16string(), LockedFile::Mode::change, std::chrono::seconds(1));
    ASSERT_TRUE(held);
    swap();
    const std::string before = test::ReadFile(list);
    EXPECT_FALSE(
        held->replace([](const ByteWriter& write) { return write("attacker"); }, std::chrono::seconds(1)));
    EXPECT_EQ(test::ReadFile(list), before);
    EXPECT_EQ(test::ReadFile(private_file), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 2) << "a draft was left behind";
  }
}

// A rewrite holds its draft's lock from the moment that it makes it, so one that nobody holds was left by a
// process that was killed. Only what is the user's own, and truly a draft, is the user's to remove.
TEST(PosixFiles, AChangeRemovesTheDraftsThatNoProcessHolds) {
  const test::TempFolder folder;
  const fs::path list = folder.Write("list", "old");
  const fs::path target = folder.Write("target", "target");
  std::vector<Descriptor> holds;
  const auto write = [&](const fs::path& path) { folder.Write(path.filename(), "draft"); };
  const std::tuple<const char*, std::function<void(const fs::path&)>, bool> cases[] = {
      {".tzelko2-0123456789abcdef", write, false},
      {".tzelko2-1123456789abcdef",
       [&](const fs::path& path) {
         write(path);
         holds.emplace_back(open(path.c_str(), O_RDONLY));
         flock(holds.back().get(), LOCK_SH);
       },
       true},
      {".tzelko2-2123456789abcdef",
       [&](const fs::path& path) {
         write(path);
         if (test::IsRoot()) {
           EXPECT_EQ(chown(path.c_str(), test::UnusedUserId(3001), 0), 0);
         }
       },
       test::IsRoot()},
      {".tzelko2-3123456789abcdef", [&](const fs::path& path) { fs::create_symlink(target, path); }, true},
      {".tzelko2-4123456789abcdef", [](const fs::path& path) { fs::create_directory(path); }, true},
      {".tzelko2-0123", write, true},
      {".tzelko2-0123456789ABCDEF", write, true},
      {"tzelko2-0123456789abcdef", write, true},
  };
  for (const auto& [name, make, stays] : cases) make(folder / name);
  ASSERT_TRUE(append_to_file(list.u16string(), "+"));
  for (const auto& [name, make, stays] : cases) {
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / name)), stays) << name;
  }
  EXPECT_EQ(test::ReadFile(target), "target");
}

// Only root may make a link in the user's name, so one made by another user was put there by them.
TEST(PosixFiles, OnlyLinksOfTheUserOrRootAreFollowed) {
  if (!test::IsRoot()) GTEST_SKIP() << "only root can make links as another user";
  const test::TempFolder folder;
  const fs::path target = folder.Write("target", "old");
  const fs::path folder_link = folder / "folder-link";
  fs::create_symlink(folder.path(), folder_link);
  fs::create_symlink(target, folder / "link");
  const std::u16string through_link = (folder / "link").u16string();
  const std::u16string through_folder = (folder_link / "target").u16string();
  ASSERT_TRUE(append_to_file(through_link, "+") && append_to_file(through_folder, "+"));
  ASSERT_TRUE(file_exists(through_link));
  ASSERT_EQ(file_access(through_folder), Access::write);

  const uid_t other = test::UnusedUserId(3001);
  for (const fs::path& link : {folder / "link", folder_link}) {
    ASSERT_EQ(lchown(link.c_str(), other, other), 0);
  }
  EXPECT_FALSE(file_exists(through_link));
  EXPECT_EQ(file_access(through_folder), Access::none);
  EXPECT_FALSE(append_to_file(through_link, "x"));
  EXPECT_FALSE(append_to_file(through_folder, "x"));
  EXPECT_FALSE(replace_file(through_link, "x"));
  EXPECT_FALSE(LockedFile::open(through_folder, LockedFile::Mode::read, std::chrono::seconds(1)));
  EXPECT_EQ(test::ReadFile(target), "old++");
}

TEST(PosixFiles, APipeIsRefusedWithoutWaiting) {
  const test::TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), S_IRWXU), 0);
  EXPECT_FALSE(open_for_reading((folder / "pipe").u16string()));
  EXPECT_FALSE(append_to_file((folder / "pipe").u16string(), "x"));
}

TEST(PosixFiles, TheSizeLimitFailsAWriteInsteadOfEndingTheProcess) {
  const test::TempFolder folder;
  const fs::path file = folder.Write("file", "old");
  StartChild([&] {
    const rlimit limit{4, 4};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 && !append_to_file(file.u16string(), "er") &&
           !replace_file(file.u16string(), "newer");
  });
  EXPECT_TRUE(ChildSucceeded());
  EXPECT_EQ(test::ReadFile(file), "old");
}

}  // namespace
}  // namespace platform
