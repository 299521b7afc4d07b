// What the user's own processes may do to the named mutex's object while hosts use it, and the ways in which
// processes come to share it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "speller/library_state.h"
#include "tests/robustness/linked_host.h"
#include "tests/robustness/lock_refusal.h"
#include "tests/support/posix/users.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

bool CallsAnswer() {
  SpellerVersionRecord version{};
  const SpellerInitRecord init{SPELLER_API_VERSION};
  SpellerId id = 0;
  return SpellerVersion(&version) == SPELLER_OK && SpellerInit(&id, &init) == SPELLER_OK &&
         SpellerTerminate(id, 0) == SPELLER_OK;
}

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
