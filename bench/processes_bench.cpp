// Times calls while other processes of the user call too, so that each call waits its turn behind theirs, as
// it does when several programs check at once. The others are forked before the timing, each with a session
// of its own; they wait at a start line until all are there, call for as long as the timing lasts, and are
// then told to stop and reaped. Each checks its answers and tells of a wrong one by its exit status, which
// ends the program as a wrong answer of the timed process does. A child whose parent ends ends too, so none
// outlives the program.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "bench/host.h"

namespace bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using netwriter::Form;

constexpr int kMostProcesses = 8;
// Past the longest that a call waits for its turn, so that only a process that hangs is given up on.
constexpr Clock::duration kLongestWait = 60s;
// A child also asks after its parent once in this many calls, for systems that do not end it with its parent.
constexpr std::uint64_t kCallsBetweenLooksForParent = 256;

enum class Work {
  version,  // Holds the turn for no more than it takes to fill a record.
  check,    // Holds it for a real call: one correct word.
};

// One process's calls, with a session of its own.
class Caller {
 public:
  Caller(Work work, std::size_t first_word)
      : work_(work),
        session_(TheLanguage().MainLexicon(Form::standard)),
        word_(first_word % TheLanguage().correct_words().size()) {}

  // Returns whether the answer was right.
  bool Call() {
    if (work_ == Work::version) return AnswersVersion();
    const Words& words = TheLanguage().correct_words();
    const bool right = session_.Check(SPELLER_CMD_VERIFY, words[word_]).status == SPELLER_STATUS_NO_ERRORS;
    if (++word_ == words.size()) word_ = 0;
    return right;
  }

 private:
  Work work_;
  Session session_;
  std::size_t word_;
};

// What the processes of a case share, in memory that stays shared across fork.
struct Board {
  // Each in a cache line of its own, so that counting sends no line back and forth between processes.
  struct alignas(64) Count {
    std::atomic<std::uint64_t> calls = 0;
  };

  std::atomic<bool> stop = false;
  std::array<Count, kMostProcesses> counts;
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "only atomics free of locks work between processes");

// Leaves the child to be reaped.
bool HasEnded(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// The start line is a pipe that the parent closes, which wakes every child at once; it also wakes them when
// the parent ends.
void WaitForStart(int start_line) {
  char ignored = 0;
  while (read(start_line, &ignored, 1) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void RunChild(Board& board, int index, Work work, pid_t parent, int ready, int start_line) {
  EndAtOnceOnFailure();
  bool right = false;
  try {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // The parent may have ended before it was asked for.
    if (getppid() != parent) std::_Exit(EXIT_FAILURE);
    // Each process starts at a word of its own, so that they check different words at any moment.
    Caller caller(work, (index + 1) * TheLanguage().correct_words().size() / (kMostProcesses + 1));
    if (!caller.Call()) std::_Exit(EXIT_FAILURE);
    const char mark = 1;
    if (write(ready, &mark, 1) != 1) std::_Exit(EXIT_FAILURE);
    close(ready);
    WaitForStart(start_line);
    if (getppid() != parent) std::_Exit(EXIT_FAILURE);
    right = true;
    for (std::uint64_t calls = 1; right && !board.stop.load(std::memory_order_relaxed); ++calls) {
      right = caller.Call();
      board.counts[index].calls.store(calls, std::memory_order_relaxed);
      if (calls % kCallsBetweenLooksForParent == 0 && getppid() != parent) std::_Exit(EXIT_FAILURE);
    }
  } catch (...) {
    right = false;
  }
  std::_Exit(right ? EXIT_SUCCESS : EXIT_FAILURE);
}

// The other processes of a case. Whichever are left when it goes are stopped and reaped.
class Crew {
 public:
  Crew(int size, Work work) {
    void* shared = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    Require(shared != MAP_FAILED, "no memory to share with other processes");
    board_ = new (shared) Board;
    int ready[2];
    int start_line[2];
    Require(pipe(ready) == 0 && pipe(start_line) == 0, "no pipes to the other processes");
    // A buffer that the parent has not written yet would be written by every child too.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    for (int index = 0; index < size; ++index) {
      const pid_t child = fork();
      if (child == 0) {
        close(ready[0]);
        close(start_line[1]);
        RunChild(*board_, index, work, parent, ready[1], start_line[0]);
      }
      if (child < 0) {
        all_right_ = false;
        break;
      }
      children_.push_back(child);
    }
    // Only the children keep these, so that reading finds the end once all of them have ended.
    close(ready[1]);
    close(start_line[0]);
    ready_ = ready[0];
    start_line_ = start_line[1];
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew() {
    Stop();
    close(ready_);
    board_->~Board();
    munmap(board_, sizeof(Board));
  }

  // Waits until each child has its session, lets all of them go at once and waits until each has called, so
  // that the timing finds them in the middle of their work. Returns false when one failed or did not come.
  bool Start() {
    const Clock::time_point deadline = Clock::now() + kLongestWait;
    for (std::size_t ready = 0; all_right_ && ready < children_.size();) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd wait{.fd = ready_, .events = POLLIN, .revents = 0};
      const int found =
          poll(&wait, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
      if (found < 0 && errno == EINTR) continue;
      std::array<char, kMostProcesses> marks{};
      const ssize_t read_now = found > 0 ? read(ready_, marks.data(), marks.size()) : 0;
      if (read_now < 0 && errno == EINTR) continue;
      // Nothing in time, or every child has ended.
      if (read_now <= 0) return false;
      ready += static_cast<std::size_t>(read_now);
    }
    if (!all_right_) return false;
    close(start_line_);
    start_line_ = -1;
    for (std::size_t index = 0; index < children_.size(); ++index) {
      while (board_->counts[index].calls.load(std::memory_order_relaxed) == 0) {
        if (HasEnded(children_[index]) || Clock::now() > deadline) return false;
        std::this_thread::sleep_for(50us);
      }
    }
    return true;
  }

  std::uint64_t Calls() const {
    std::uint64_t calls = 0;
    for (const Board::Count& count : board_->counts) calls += count.calls.load(std::memory_order_relaxed);
    return calls;
  }

  // Returns whether every child ended by itself, with all its answers right. One that has not ended in time
  // is killed.
  bool Stop() {
    board_->stop = true;
    if (start_line_ >= 0) close(start_line_);
    start_line_ = -1;
    const Clock::time_point deadline = Clock::now() + kLongestWait;
    for (const pid_t child : children_) {
      int status = 0;
      pid_t ended = 0;
      while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      if (ended == 0) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        all_right_ = false;
      } else if (ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != EXIT_SUCCESS) {
        all_right_ = false;
      }
    }
    children_.clear();
    return all_right_;
  }

 private:
  Board* board_ = nullptr;
  std::vector<pid_t> children_;  // Those not reaped yet.
  int ready_ = -1;
  int start_line_ = -1;
  bool all_right_ = true;
};

// The time of the timed process's calls, while the others call as fast as they can. The counter is the calls
// of all the processes together, for each second of the timing.
void Contention(benchmark::State& state, Work work) {
  const auto processes = static_cast<int>(state.range(0));
  Caller caller(work, 0);
  Crew crew(processes - 1, work);
  if (!crew.Start()) {
    crew.Stop();
    Require(false, "the other processes did not all start");
  }
  const std::uint64_t others_before = crew.Calls();
  const Clock::time_point start = Clock::now();
  for ([[maybe_unused]] auto iteration : state) Require(caller.Call(), "a wrong answer");
  const std::chrono::duration<double> timed = Clock::now() - start;
  const std::uint64_t others = crew.Calls() - others_before;
  Require(crew.Stop(), "another process had a wrong answer, or did not end");
  state.counters["all_calls_per_second"] = static_cast<double>(others + state.iterations()) / timed.count();
}

BENCHMARK_CAPTURE(Contention, version, Work::version)
    ->ArgName("processes")
    ->RangeMultiplier(2)
    ->Range(1, kMostProcesses)
    ->UseRealTime();
BENCHMARK_CAPTURE(Contention, check, Work::check)
    ->ArgName("processes")
    ->RangeMultiplier(2)
    ->Range(1, kMostProcesses)
    ->UseRealTime();

}  // namespace
}  // namespace bench
