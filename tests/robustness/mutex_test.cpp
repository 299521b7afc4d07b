// Where the named mutex lives when the host runs as a service, in a container or behind odd homes; what the
// user's own processes may do to its object while hosts use it; and the ways in which processes come to share
// it.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/posix/descriptor.h"
#include "speller/library_state.h"
#include "tests/robustness/linked_host.h"
#include "tests/robustness/lock_refusal.h"
#include "tests/robustness/segment_refusal.h"
#include "tests/support/host.h"
#include "tests/support/posix/sandbox.h"
#include "tests/support/posix/users.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kTestMutex = "Tzelko2_Test_Mutex";

// Forks a process that ends with status 0 when the work returns true, whatever the test found before.
int Start(const std::function<bool()>& work) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  bool succeeded = false;
  try {
    succeeded = work();
  } catch (...) {
  }
  std::fflush(nullptr);
  _exit(succeeded ? 0 : 1);
}

// Waits for a child, and ends it once it has taken longer than the limit: it hangs then.
int WaitAtMost(pid_t child, Clock::duration limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  int status = -1;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  return status;
}

void SetVariable(const char* name, const std::optional<fs::path>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

bool CallsAnswer() {
  SpellerVersionRecord version{};
  const SpellerInitRecord init{SPELLER_API_VERSION};
  SpellerId id = 0;
  return SpellerVersion(&version) == SPELLER_OK && SpellerInit(&id, &init) == SPELLER_OK &&
         SpellerTerminate(id, 0) == SPELLER_OK;
}

bool IsEmptyFolder(const fs::path& folder) { return fs::is_directory(folder) && fs::is_empty(folder); }

// The one file in the folder.
fs::path ObjectIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  EXPECT_EQ(files.size(), 1U) << folder;
  return files.empty() ? fs::path() : files.front();
}

fs::path MakeFolder(const fs::path& path, uid_t owner, fs::perms permissions = fs::perms::owner_all) {
  fs::create_directories(path);
  fs::permissions(path, permissions);
  EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
  return path;
}

// What a process as the user finds, set up by root in a folder of the case's own.
struct Setting {
  uid_t user = 0;
  std::optional<fs::path> runtime;
  std::optional<fs::path> home;
  // The home that the password database gives the user, in a mount namespace of the process's own.
  std::optional<fs::path> account_home;
  std::optional<fs::path> refusing_locks;
};

// What the process may count on there: calls answer, its threads take turns with each other, and its other
// processes with it unless the mutex is its alone.
bool BehavesAsTheMutex(bool alone) {
  if (!CallsAnswer()) return false;
  ForgetLibraryState();
  if (!CallsAnswer()) return false;
  const auto mutex = platform::NamedMutex::open(kTestMutex);
  if (!mutex || mutex->lock(0ms) != platform::WaitResult::acquired ||
      mutex->lock(0ms) != platform::WaitResult::acquired) {
    return false;
  }
  const bool thread_kept_out = std::async(std::launch::async, [&] {
                                 return mutex->lock(20ms) == platform::WaitResult::timed_out;
                               }).get();
  const int process = Start([&] {
    const auto own = platform::NamedMutex::open(kTestMutex);
    return own->lock(20ms) == (alone ? platform::WaitResult::acquired : platform::WaitResult::timed_out);
  });
  const bool process_as_expected = WaitFor(process) == 0;
  return thread_kept_out && process_as_expected && mutex->unlock() && mutex->unlock() && !mutex->unlock();
}

bool BecomeUserIn(const Setting& setting, const fs::path& case_folder) {
  if (setting.account_home) {
    const fs::path accounts = case_folder / "passwd";
    std::ofstream(accounts) << "tzelko2-test:x:" << setting.user << ':' << setting.user
                            << "::" << setting.account_home->string() << ":/bin/sh\n";
    fs::permissions(accounts, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(accounts.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
      return false;
    }
  }
  SetVariable("XDG_RUNTIME_DIR", setting.runtime);
  SetVariable("HOME", setting.home);
  return setgroups(0, nullptr) == 0 && setresgid(setting.user, setting.user, setting.user) == 0 &&
         setresuid(setting.user, setting.user, setting.user) == 0;
}

enum class Where { kBeneathOwn, kTemporary, kAlone };

struct PlaceCase {
  const char* name;
  // Makes the folders and says what the process finds. `own` is a folder for the case that all may write.
  std::function<Setting(const fs::path& own, uid_t user, uid_t stranger)> prepare;
  Where where;
  fs::path beneath_own = {};
};

fs::path TemporaryPlace(uid_t user) { return "/tmp/tzelko2-" + std::to_string(user); }

constexpr fs::perms kOpenToTheGroup = fs::perms::owner_all | fs::perms::group_all;
constexpr fs::perms kReadableByAll = fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;

const PlaceCase kPlaceCases[] = {
    {"the runtime folder",
     [](const fs::path& own, uid_t user, uid_t) {
       return Setting{user, MakeFolder(own / "run", user), MakeFolder(own / "home", user)};
     },
     Where::kBeneathOwn, "run"},
    {"the home when the runtime folder is another's",
     [](const fs::path& own, uid_t user, uid_t stranger) {
       return Setting{user, MakeFolder(own / "run", stranger), MakeFolder(own / "home", user)};
     },
     Where::kBeneathOwn, "home/.tzelko2"},
    {"a home behind a link",
     [](const fs::path& own, uid_t user, uid_t) {
       fs::create_directory_symlink(MakeFolder(own / "home", user), own / "link");
       return Setting{user, std::nullopt, own / "link"};
     },
     Where::kBeneathOwn, "home/.tzelko2"},
    {"a home that the group may write",
     [](const fs::path& own, uid_t user, uid_t) {
       return Setting{user, std::nullopt, MakeFolder(own / "home", user, kOpenToTheGroup)};
     },
     Where::kBeneathOwn, "home/.tzelko2"},
    {"HOME=/ with an account",
     [](const fs::path& own, uid_t user, uid_t) {
       return Setting{user, std::nullopt, "/", MakeFolder(own / "account", user)};
     },
     Where::kBeneathOwn, "account/.tzelko2"},
    {"root with another user's home, as under sudo -E",
     [](const fs::path& own, uid_t, uid_t stranger) {
       return Setting{0, std::nullopt, MakeFolder(own / "home", stranger, kReadableByAll),
                      MakeFolder(own / "account", 0)};
     },
     Where::kBeneathOwn, "account/.tzelko2"},
    {"HOME=/ without an account",
     [](const fs::path&, uid_t user, uid_t) {
       return Setting{user, std::nullopt, "/"};
     },
     Where::kTemporary},
    {"no HOME and no account", [](const fs::path&, uid_t user, uid_t) { return Setting{user}; },
     Where::kTemporary},
    {"a home whose file system keeps no locks",
     [](const fs::path& own, uid_t user, uid_t) {
       const fs::path home = MakeFolder(own / "home", user);
       return Setting{user, std::nullopt, home, std::nullopt, home};
     },
     Where::kTemporary},
    {"a home whose .tzelko2 is another's",
     [](const fs::path& own, uid_t user, uid_t stranger) {
       const fs::path home = MakeFolder(own / "home", user);
       MakeFolder(home / ".tzelko2", stranger, fs::perms::all);
       return Setting{user, std::nullopt, home};
     },
     Where::kTemporary},
    {"a home whose .tzelko2 others may write",
     [](const fs::path& own, uid_t user, uid_t) {
       const fs::path home = MakeFolder(own / "home", user);
       MakeFolder(home / ".tzelko2", user, fs::perms::all);
       return Setting{user, std::nullopt, home};
     },
     Where::kTemporary},
    {"a home whose .tzelko2 is a link to a folder of the user's",
     [](const fs::path& own, uid_t user, uid_t) {
       const fs::path home = MakeFolder(own / "home", user);
       fs::create_directory_symlink(MakeFolder(own / "aside", user), home / ".tzelko2");
       return Setting{user, std::nullopt, home};
     },
     Where::kTemporary},
    {"a temporary folder that is a link",
     [](const fs::path& own, uid_t user, uid_t) {
       fs::create_directory_symlink(MakeFolder(own / "home", user), TemporaryPlace(user));
       return Setting{user, std::nullopt, "/"};
     },
     Where::kAlone},
    {"a temporary folder that is another's",
     [](const fs::path&, uid_t user, uid_t stranger) {
       MakeFolder(TemporaryPlace(user), stranger, fs::perms::all);
       return Setting{user, std::nullopt, "/"};
     },
     Where::kAlone},
};

TEST(MutexPlaces, CallsAnswerWhereverTheMutexCanLiveAndAFallbackSaysWhereAndWhy) {
  if (!IsRoot()) GTEST_SKIP() << "only root can play other users";
  const uid_t user = UnusedUserId(2101);
  const uid_t stranger = UnusedUserId(user + 1);
  for (const PlaceCase& place_case : kPlaceCases) {
    SCOPED_TRACE(place_case.name);
    const TempFolder folder;
    const fs::path own = MakeFolder(folder / "own", user, fs::perms::all);
    const Setting setting = place_case.prepare(own, user, stranger);
    const fs::path stderr_file = folder / "stderr";
    const int stderr_copy = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int child = Start([&] {
      ForgetLibraryState();
      std::optional<LockRefusal> refusal;
      if (setting.refusing_locks) refusal.emplace(*setting.refusing_locks);
      return dup2(stderr_copy, STDERR_FILENO) == STDERR_FILENO && BecomeUserIn(setting, folder.path()) &&
             BehavesAsTheMutex(place_case.where == Where::kAlone);
    });
    close(stderr_copy);
    EXPECT_EQ(WaitAtMost(child, 30s), 0) << "calls failed, hung or ended the process";

    const fs::path place =
        place_case.where == Where::kBeneathOwn ? own / place_case.beneath_own : TemporaryPlace(setting.user);
    if (place_case.where != Where::kAlone) {
      EXPECT_FALSE(IsEmptyFolder(place)) << "no object in " << place;
    } else if (fs::is_symlink(place)) {
      EXPECT_TRUE(IsEmptyFolder(own / "home")) << "the link was followed";
    } else {
      EXPECT_TRUE(IsEmptyFolder(place)) << "another's folder was used";
    }
    if (setting.user == 0) {
      EXPECT_FALSE(fs::exists(own / "home/.tzelko2")) << "made in another's home";
    }
    const std::string told = ReadFile(stderr_file);
    const bool fallback =
        place_case.where != Where::kBeneathOwn || *place_case.beneath_own.begin() == "account";
    EXPECT_EQ(std::ranges::count(told, '\n'), fallback ? 1 : 0) << told;
    EXPECT_TRUE(!fallback || told.find(place.string()) != std::string::npos) << told;
    fs::remove_all(TemporaryPlace(user));
  }
}

// A host whose mutex lives in a runtime folder of its own, in a process of its own.
bool StartHostIn(const fs::path& runtime) {
  ForgetLibraryState();
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  return CallsAnswer();
}

void Fill(const fs::path& object, const std::string& bytes) {
  std::ofstream(object, std::ios::binary) << bytes;
}

std::string RandomBytes() {
  std::mt19937 random(1069);
  std::string bytes(4096, 0);
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// What the object held while a thread, gone since, had the mutex.
std::string BytesWhileHeld(const fs::path& object) {
  std::string bytes;
  std::thread([&] {
    if (!speller::AcquireSpellerMutex()) return;
    bytes = ReadFile(object);
    speller::ReleaseSpellerMutex();
  }).join();
  return bytes;
}

// The segment that the object's record names, as `ipcrm` would remove it.
void RemoveSegment(const fs::path& object) {
  constexpr std::size_t kIdOffset = 12;
  const std::string record = ReadFile(object);
  std::int32_t id = -1;
  ASSERT_GE(record.size(), kIdOffset + sizeof id);
  std::memcpy(&id, record.data() + kIdOffset, sizeof id);
  EXPECT_EQ(shmctl(id, IPC_RMID, nullptr), 0) << "no segment " << id;
}

void Replace(const fs::path& object, const std::function<void(const fs::path&)>& make) {
  const fs::path draft = object.parent_path() / "draft";
  make(draft);
  fs::rename(draft, object);
}

struct Sabotage {
  const char* name;
  std::function<void(const fs::path& object)> apply;
};

const Sabotage kSabotages[] = {
    {"cut to nothing", [](const fs::path& object) { fs::resize_file(object, 0); }},
    {"filled with random bytes", [](const fs::path& object) { Fill(object, RandomBytes()); }},
    {"given its bytes of a time when it was held",
     [](const fs::path& object) { Fill(object, BytesWhileHeld(object)); }},
    {"removed", [](const fs::path& object) { fs::remove(object); }},
    {"removed with its folder, as at the last logout",
     [](const fs::path& object) { fs::remove_all(object.parent_path()); }},
    {"replaced by a new file",
     [](const fs::path& object) { Replace(object, [](const fs::path& draft) { Fill(draft, ""); }); }},
    {"replaced by a folder",
     [](const fs::path& object) {
       fs::remove(object);
       fs::create_directory(object);
     }},
    {"replaced by a link",
     [](const fs::path& object) {
       Replace(object, [&](const fs::path& draft) { fs::create_symlink(object.parent_path(), draft); });
     }},
    {"its segment removed", RemoveSegment},
    {"on a file system that stops keeping locks",
     [](const fs::path& object) {
       static std::optional<LockRefusal> refusal;
       refusal.emplace(object.parent_path());
     }},
};

TEST(MutexObject, WhateverTheUsersProcessesDoToItCostsAtMostOneCall) {
  for (const Sabotage& sabotage : kSabotages) {
    SCOPED_TRACE(sabotage.name);
    const TempFolder folder;
    const fs::path runtime = MakeFolder(folder / "run", geteuid());
    const int host = Start([&] {
      setenv("HOME", MakeFolder(folder / "home", geteuid()).c_str(), 1);
      if (!StartHostIn(runtime)) return false;
      sabotage.apply(ObjectIn(runtime));
      int failures = 0;
      for (int call = 0; call < 4; ++call) failures += !CallsAnswer();
      return failures <= 1 && CallsAnswer();
    });
    EXPECT_EQ(WaitAtMost(host, 20s), 0) << "calls failed, hung or ended the process";
  }
}

// The number under which the process has the file open, or -1.
int DescriptorOf(const fs::path& file) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == file) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// A host may close every descriptor that it does not know of, and open a file of its own, which gets the
// number of one of the mutex's.
TEST(MutexObject, AHostsFileThatTookTheNumberOfItsDescriptorIsLeftAlone) {
  constexpr std::string_view kHostsBytes = "the host's own\n";
  for (const bool by_file_lock : {false, true}) {
    SCOPED_TRACE(by_file_lock ? "turns by the file lock" : "turns in memory");
    const TempFolder folder;
    const fs::path runtime = MakeFolder(folder / "run", geteuid());
    const fs::path hosts = folder / "host's file";
    Fill(hosts, std::string(kHostsBytes));
    const int host = Start([&] {
      std::optional<SegmentRefusal> refusal;
      if (by_file_lock) refusal.emplace();
      if (!StartHostIn(runtime) || !speller::AcquireSpellerMutex()) return false;
      const int number = DescriptorOf(ObjectIn(runtime));
      const int file = open(hosts.c_str(), O_RDWR | O_CLOEXEC);
      if (number < 0 || dup2(file, number) != number || close(file) != 0 || flock(number, LOCK_EX) != 0)
        return false;
      speller::ReleaseSpellerMutex();
      std::this_thread::sleep_for(1100ms);  // Past the next look at the place.
      // The file still says that its holder is in its turn, as after a death.
      int failures = 0;
      for (int call = 0; call < 3; ++call) failures += !CallsAnswer();
      const bool answered = failures <= 1 && CallsAnswer();
      const int another = open(hosts.c_str(), O_RDONLY | O_CLOEXEC);
      const bool still_locked = flock(another, LOCK_EX | LOCK_NB) != 0;
      return answered && still_locked && ReadFile(hosts) == kHostsBytes;
    });
    EXPECT_EQ(WaitAtMost(host, 20s), 0) << "the host's file was written or unlocked, or calls failed";
  }
}

// Turns that processes had, as each recorded them in memory that they share.
struct Turn {
  int process;
  Clock::time_point start;
  Clock::time_point end;
};

struct Board {
  static constexpr int kTurns = 12;
  static constexpr int kMostTurns = 4 * kTurns;

  std::atomic<int> arrived;
  std::atomic<bool> go;
  std::atomic<bool> holding;
  std::atomic<pid_t> bystander;
  std::atomic<int> count;
  Turn turns[kMostTurns];
};

class SharedBoard {
 public:
  SharedBoard()
      : board_(static_cast<Board*>(
            mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {}
  SharedBoard(const SharedBoard&) = delete;
  ~SharedBoard() { munmap(board_, sizeof(Board)); }

  Board* operator->() const { return board_; }

  // Waits until `count` processes have arrived.
  bool Gather(int count) const {
    ++board_->arrived;
    return Await([&] { return board_->arrived >= count; });
  }

  static bool Await(const std::function<bool()>& condition) {
    const Clock::time_point deadline = Clock::now() + 10s;
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(100us);
    }
    return true;
  }

  // Takes the mutex a few times, holding it for a while each time, and records when.
  bool TakeTurns(int process) const {
    for (int turn = 0; turn < Board::kTurns; ++turn) {
      if (!speller::AcquireSpellerMutex()) return false;
      const Clock::time_point start = Clock::now();
      board_->holding = true;
      std::this_thread::sleep_for(3ms);
      board_->turns[board_->count++] = {process, start, Clock::now()};
      if (!speller::ReleaseSpellerMutex()) return false;
      std::this_thread::sleep_for(500us);
    }
    return true;
  }

  void ExpectNoTwoAtOnce(int processes) const {
    std::vector<Turn> turns(board_->turns, board_->turns + board_->count);
    EXPECT_EQ(turns.size(), static_cast<std::size_t>(processes * Board::kTurns));
    std::ranges::sort(turns, {}, &Turn::start);
    int overlaps = 0;
    for (std::size_t next = 1; next < turns.size(); ++next)
      overlaps += turns[next].start < turns[next - 1].end;
    EXPECT_EQ(overlaps, 0) << "turns that two processes had at once";
  }

 private:
  Board* board_;
};

// Starts two processes that share a home, in the way of the case, and lets them take turns.
struct TurnCase {
  const char* name;
  bool needs_root;
  std::function<std::vector<int>(const SharedBoard& board, const fs::path& home)> start;
};

void EnterHome(const fs::path& home) {
  ForgetLibraryState();
  unsetenv("XDG_RUNTIME_DIR");
  setenv("HOME", home.c_str(), 1);
}

int StartInNamespace(const SharedBoard& board, const fs::path& home, int process) {
  return Start([&, process] {
    if (unshare(CLONE_NEWPID) != 0) return false;
    const int first = Start([&] {
      EnterHome(home);
      return getpid() == 1 && board.Gather(2) && board.TakeTurns(process);
    });
    return WaitFor(first) == 0;
  });
}

// The second process opens the object after it was changed under the first.
std::vector<int> StartAfterChange(const SharedBoard& board, const fs::path& home,
                                  const std::function<void(const fs::path&)>& change) {
  const int first = Start([&] {
    EnterHome(home);
    if (!CallsAnswer()) return false;
    ++board->arrived;
    return SharedBoard::Await([&] { return board->go.load(); }) && board.TakeTurns(0);
  });
  if (!SharedBoard::Await([&] { return board->arrived > 0; })) return {first};
  change(ObjectIn(home / ".tzelko2"));
  const int second = Start([&] {
    EnterHome(home);
    return board.TakeTurns(1);
  });
  board->go = true;
  return {first, second};
}

// Both take turns as the case's processes would, the second having opened the mutex after the first.
std::vector<int> StartApart(const SharedBoard& board, const fs::path& home,
                            const std::function<bool(int process)>& become) {
  const auto take_turns = [&](int process) {
    return Start([&, process] {
      EnterHome(home);
      return become(process) && board.Gather(2) && board.TakeTurns(process);
    });
  };
  const int first = take_turns(0);
  return {first, take_turns(1)};
}

// A thread holds the mutex while another forks a child that calls too.
std::vector<int> StartForked(const SharedBoard& board, const fs::path& home,
                             const std::function<pid_t()>& make_child) {
  return {Start([&] {
    EnterHome(home);
    std::future<bool> parent = std::async(std::launch::async, [&] { return board.TakeTurns(0); });
    while (!board->holding) std::this_thread::sleep_for(100us);
    std::fflush(nullptr);
    const pid_t child = make_child();
    if (child == 0) _exit(board.TakeTurns(1) ? 0 : 1);
    return parent.get() && WaitFor(child) == 0;
  })};
}

const TurnCase kTurnCases[] = {
    {"each pid 1 of a PID namespace of its own", true,
     [](const SharedBoard& board, const fs::path& home) {
       return std::vector{StartInNamespace(board, home, 0), StartInNamespace(board, home, 1)};
     }},
    {"one after the object was removed", false,
     [](const SharedBoard& board, const fs::path& home) {
       return StartAfterChange(board, home, [](const fs::path& object) { fs::remove(object); });
     }},
    {"one after the object was replaced", false,
     [](const SharedBoard& board, const fs::path& home) {
       return StartAfterChange(board, home, [](const fs::path& object) {
         Replace(object, [](const fs::path& draft) { Fill(draft, ""); });
       });
     }},
    {"one after the segment was removed", false,
     [](const SharedBoard& board, const fs::path& home) {
       return StartAfterChange(board, home, RemoveSegment);
     }},
    {"one after the object's record was cut", false,
     [](const SharedBoard& board, const fs::path& home) {
       return StartAfterChange(board, home, [](const fs::path& object) { fs::resize_file(object, 0); });
     }},
    {"one after the object was filled with random bytes", false,
     [](const SharedBoard& board, const fs::path& home) {
       return StartAfterChange(board, home, [](const fs::path& object) { Fill(object, RandomBytes()); });
     }},
    {"one in an IPC namespace of its own, where the other's segment cannot be seen", true,
     [](const SharedBoard& board, const fs::path& home) {
       return StartApart(board, home, [](int process) { return process == 0 || unshare(CLONE_NEWIPC) == 0; });
     }},
    {"both where System V IPC is refused", false,
     [](const SharedBoard& board, const fs::path& home) {
       return StartApart(board, home, [](int) {
         static SegmentRefusal refusal;
         return true;
       });
     }},
    {"a child forked while a thread of its parent holds the mutex", false,
     [](const SharedBoard& board, const fs::path& home) { return StartForked(board, home, ::fork); }},
    {"the same child forked by the system call", false,
     [](const SharedBoard& board, const fs::path& home) {
       return StartForked(board, home, [] { return static_cast<pid_t>(syscall(SYS_fork)); });
     }},
};

TEST(MutexTurns, ProcessesTakeTurnsHoweverTheyCameToShareAHome) {
  for (const TurnCase& turn_case : kTurnCases) {
    SCOPED_TRACE(turn_case.name);
    if (turn_case.needs_root && !IsRoot()) continue;
    const TempFolder folder;
    const fs::path home = MakeFolder(folder / "home", geteuid());
    const SharedBoard board;
    for (const int process : turn_case.start(board, home)) {
      EXPECT_EQ(WaitAtMost(process, 30s), 0) << "a process failed to take its turns";
    }
    board.ExpectNoTwoAtOnce(2);
  }
}

// What processes that take turns for a while count in memory that they share.
struct Overlaps {
  static constexpr int kProcesses = 3;

  std::atomic<bool> inside;
  std::atomic<int> overlaps;
  std::atomic<int> failures;  // Takes that failed, as a call that answers SPELLER_ERR_MUTEX.
  std::atomic<int> turns[kProcesses];
  std::atomic<bool> done;
};

Overlaps& SharedOverlaps() {
  void* memory = mmap(nullptr, sizeof(Overlaps), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return *new (memory) Overlaps{};
}

// Takes turns of a millisecond until `done`, counting those that found another inside. `act`, when given, is
// done before each take, and inside each turn, which it is told.
bool TakeTurnsUntilDone(Overlaps& shared, int process,
                        const std::function<void(bool inside)>& act = nullptr) {
  while (!shared.done) {
    if (act) act(false);
    if (!speller::AcquireSpellerMutex()) {
      ++shared.failures;
      continue;
    }
    if (shared.inside.exchange(true)) ++shared.overlaps;
    if (act) act(true);
    std::this_thread::sleep_for(1ms);
    shared.inside = false;
    ++shared.turns[process];
    if (!speller::ReleaseSpellerMutex()) return false;
  }
  return true;
}

// A newcomer that cannot use the segment of those that take turns in it.
struct NewcomerCase {
  const char* name;
  bool needs_root;
  std::function<bool()> become;
};

const NewcomerCase kNewcomerCases[] = {
    {"in an IPC namespace of its own, where the segment cannot be seen", true,
     [] { return unshare(CLONE_NEWIPC) == 0; }},
    {"under a filter that refuses segments", false,
     [] {
       return RefuseSystemCalls({SYS_shmget, SYS_shmat});
     }},
};

// Two take turns in a segment until the third, which cannot use it, joins: then all move to the file's lock,
// and keep taking turns.
TEST(MutexTurns, ANewcomerThatCannotUseTheSegmentMovesThePlaceToTheFileLockAndAllTakeTurns) {
  for (const NewcomerCase& newcomer : kNewcomerCases) {
    SCOPED_TRACE(newcomer.name);
    if (newcomer.needs_root && !IsRoot()) continue;
    const TempFolder folder;
    const fs::path home = MakeFolder(folder / "home", geteuid());
    Overlaps* shared = &SharedOverlaps();
    std::vector<int> processes;
    for (int process = 0; process < 2; ++process) {
      processes.push_back(Start([&, process] {
        EnterHome(home);
        return TakeTurnsUntilDone(*shared, process);
      }));
    }
    std::this_thread::sleep_for(300ms);
    processes.push_back(Start([&] {
      EnterHome(home);
      return newcomer.become() && TakeTurnsUntilDone(*shared, 2);
    }));
    std::this_thread::sleep_for(2500ms);
    const int first_turns_before_end = shared->turns[0];
    std::this_thread::sleep_for(500ms);
    shared->done = true;
    for (const int process : processes) EXPECT_EQ(WaitAtMost(process, 30s), 0);
    EXPECT_EQ(shared->overlaps, 0) << "turns that two processes had at once";
    EXPECT_EQ(shared->failures, 0);
    EXPECT_GT(shared->turns[2], 0);
    EXPECT_GT(shared->turns[0], first_turns_before_end) << "the first process no longer had turns";
    munmap(shared, sizeof(Overlaps));
  }
}

// Gives every descriptor that the process has of the folder, or of a file in it, to a file of the host's own.
bool GiveDescriptorsToTheHost(const fs::path& folder, const fs::path& hosts) {
  std::vector<int> numbers;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && (target == folder || target.parent_path() == folder))
      numbers.push_back(std::stoi(entry.path().filename().string()));
  }
  for (const int number : numbers) {
    const int file = open(hosts.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0 || dup2(file, number) != number || close(file) != 0) return false;
  }
  return !numbers.empty();
}

// Once, between two calls or inside one, the host closes the mutex's descriptors and opens files of its own
// under their numbers, which drops the process's locks on the mutex's file; it goes on calling.
TEST(MutexTurns, AHostThatClosesTheDescriptorsOfTheMutexIsNotTakenForDead) {
  for (const int variant : {0, 1, 2, 3}) {
    const bool inside_a_call = (variant & 1) != 0;
    const bool by_file_lock = (variant & 2) != 0;
    SCOPED_TRACE(inside_a_call ? "inside a call" : "between two calls");
    SCOPED_TRACE(by_file_lock ? "turns by the file lock" : "turns in memory");
    std::optional<SegmentRefusal> refusal;
    if (by_file_lock) refusal.emplace();
    const TempFolder folder;
    const fs::path runtime = MakeFolder(folder / "run", geteuid());
    const fs::path hosts = folder / "host's file";
    Fill(hosts, "the host's own\n");
    Overlaps& shared = SharedOverlaps();
    const int host = Start([&] {
      if (!StartHostIn(runtime)) return false;
      const Clock::time_point closing = Clock::now() + 300ms;
      bool closed = false;
      TakeTurnsUntilDone(shared, 0, [&](bool inside) {
        if (closed || inside != inside_a_call || Clock::now() < closing) return;
        closed = GiveDescriptorsToTheHost(runtime, hosts);
        std::this_thread::sleep_for(20ms);  // Long enough for any waiter to take the turn.
      });
      return closed;
    });
    const int waiter = Start([&] { return StartHostIn(runtime) && TakeTurnsUntilDone(shared, 1); });
    std::this_thread::sleep_for(1500ms);
    shared.done = true;
    EXPECT_EQ(WaitAtMost(host, 30s), 0);
    EXPECT_EQ(WaitAtMost(waiter, 30s), 0);
    EXPECT_EQ(shared.overlaps, 0) << "turns that two processes had at once";
    EXPECT_LE(shared.failures, 1);
    EXPECT_GT(shared.turns[1], 0);
    munmap(&shared, sizeof(Overlaps));
  }
}

// Calls a copy of the library for a while, as process 1, counting its calls that ran inside a turn of
// process 0: one that was under way before the call and still is after it held the turn throughout, so that
// the call had its own beside it.
void CallTheCopy(Overlaps& shared, const Library& copy, Clock::duration how_long) {
  SpellerVersionRecord version{};
  for (const Clock::time_point end = Clock::now() + how_long; Clock::now() < end;) {
    const int first_turns = shared.turns[0];
    const bool inside_before = shared.inside;
    if (copy.SpellerVersion(&version) != SPELLER_OK) ++shared.failures;
    if (inside_before && shared.inside && shared.turns[0] == first_turns) ++shared.overlaps;
    ++shared.turns[1];
  }
}

// Two plugins of a host each bring a copy of the library, which take turns as two processes would; once one
// is unloaded, closing its descriptors, another process takes turns with the other.
TEST(MutexTurns, TwoCopiesOfTheLibraryInOneProcessTakeTurnsAsTwoProcessesDo) {
  const TempFolder folder;
  const fs::path runtime = MakeFolder(folder / "run", geteuid());
  Overlaps& shared = SharedOverlaps();
  const int host = Start([&] {
    if (!StartHostIn(runtime)) return false;
    std::future<bool> linked = std::async(std::launch::async, [&] { return TakeTurnsUntilDone(shared, 0); });
    std::optional<Library> plugin(std::in_place);
    CallTheCopy(shared, *plugin, 1s);
    plugin.reset();
    const int other = Start([&] { return TakeTurnsUntilDone(shared, 2); });
    std::this_thread::sleep_for(1500ms);
    shared.done = true;
    return WaitAtMost(other, 30s) == 0 && linked.get();
  });
  EXPECT_EQ(WaitAtMost(host, 60s), 0);
  EXPECT_EQ(shared.overlaps, 0) << "turns that two processes had at once";
  EXPECT_EQ(shared.failures, 0) << "calls told of a death that did not happen";
  EXPECT_GT(shared.turns[1], 0);
  EXPECT_GT(shared.turns[2], 0);
  munmap(&shared, sizeof(Overlaps));
}

// Each copy settles on the place as a process would, and keeps out the other while it does: two that make
// their first calls at the same moment find one segment.
TEST(MutexTurns, TwoCopiesWhoseFirstCallsComeAtOnceTakeTurns) {
  constexpr int kRounds = 16;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const TempFolder folder;
    const fs::path runtime = MakeFolder(folder / "run", geteuid());
    Overlaps& shared = SharedOverlaps();
    const int host = Start([&] {
      ForgetLibraryState();
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      const Library plugin;
      std::latch start(2);
      std::thread copy([&] {
        start.arrive_and_wait();
        CallTheCopy(shared, plugin, 200ms);
        shared.done = true;
      });
      start.arrive_and_wait();
      const bool took_turns = TakeTurnsUntilDone(shared, 0);
      copy.join();
      return took_turns;
    });
    EXPECT_EQ(WaitAtMost(host, 30s), 0);
    EXPECT_EQ(shared.overlaps, 0) << "calls of one copy inside the other's turns";
    EXPECT_EQ(shared.failures, 0);
    munmap(&shared, sizeof(Overlaps));
  }
}

// Another process of the user's holds the lock on the mutex's record, as while it settles, until it is
// destroyed.
class RecordHeld {
 public:
  explicit RecordHeld(const fs::path& home)
      : file_(open((MakeFolder(home / ".tzelko2", geteuid()) / "Morva_Mutex.lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    record.l_len = 64;
    held_ = fcntl(file_.get(), F_SETLK, &record) == 0;
  }

  explicit operator bool() const { return held_; }

 private:
  platform::Descriptor file_;
  bool held_ = false;
};

// A first take sets up the mutex within its own limit.
TEST(MutexTurns, AFirstTakeWaitsNoLongerThanItsLimitInAll) {
  const TempFolder folder;
  const fs::path home = MakeFolder(folder / "home", geteuid());
  const RecordHeld held(home);
  ASSERT_TRUE(held);
  const int host = Start([&] {
    EnterHome(home);
    const Clock::time_point start = Clock::now();
    const auto mutex = platform::NamedMutex::open("Morva_Mutex");
    const platform::WaitResult result = mutex->lock(100ms);
    return result != platform::WaitResult::acquired && Clock::now() - start < 600ms;
  });
  EXPECT_EQ(WaitAtMost(host, 10s), 0) << "the take waited past its limit";
}

// A thread forks by the system call while the process's first call waits to look at the mutex's record,
// which another process holds for a while: the child's own first call answers.
TEST(MutexTurns, AChildForkedByTheSystemCallDuringTheFirstCallAnswers) {
  const TempFolder folder;
  const fs::path home = MakeFolder(folder / "home", geteuid());
  std::optional<RecordHeld> held(std::in_place, home);
  ASSERT_TRUE(*held);
  const int host = Start([&] {
    EnterHome(home);
    std::promise<pid_t> forked;
    std::thread forker([&] {
      std::this_thread::sleep_for(100ms);
      std::fflush(nullptr);
      const auto child = static_cast<pid_t>(syscall(SYS_fork));
      if (child == 0) _exit(CallsAnswer() ? 0 : 1);
      forked.set_value(child);
    });
    const bool answered = CallsAnswer();
    forker.join();
    return answered && WaitAtMost(forked.get_future().get(), 10s) == 0;
  });
  std::this_thread::sleep_for(400ms);
  held.reset();
  EXPECT_EQ(WaitAtMost(host, 30s), 0) << "the child hung or its call failed";
}

// A child that never calls, forked while its parent held the mutex, outlives the parent.
TEST(MutexTurns, AForkedChildKeepsNoTurnOfAParentThatDiedHoldingIt) {
  const TempFolder folder;
  const fs::path home = MakeFolder(folder / "home", geteuid());
  const SharedBoard board;
  const int parent = Start([&] {
    EnterHome(home);
    if (!speller::AcquireSpellerMutex()) return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      std::this_thread::sleep_for(60s);
      _exit(0);
    }
    board->bystander = child;
    raise(SIGKILL);
    return false;
  });
  WaitFor(parent);
  const int next = Start([&] {
    EnterHome(home);
    CallsAnswer();  // May be told of the death.
    return CallsAnswer();
  });
  EXPECT_EQ(WaitAtMost(next, 10s), 0) << "the next process did not get its turn";
  if (board->bystander > 0) kill(board->bystander, SIGKILL);
}

}  // namespace
}  // namespace test
