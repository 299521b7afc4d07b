// The mutex is two turns. The threads of a process take theirs by a word in the process's memory; the thread
// whose turn it is then takes the process's turn among the processes of the place (mutex_place.h): by the
// word in the place's segment (mutex_segment.h), by a lock on the place's file where memory cannot be shared
// (file_lock_mutex.h), or by nothing when no place is fit. A nested call of the same thread takes neither
// again. When nobody waits, a take and a release are an atomic instruction on each word and no call of the
// system.
//
// What the process has of the mutex lives in a page that a fork leaves zeroed in the child, however the child
// was made, so that the child starts with no turn and a token of its own, and lets go of whatever it
// inherited from its parent without using it. The checks that the place is still the one to use come at most
// once a second, right after a take, on a clock that the process reads without calling the system.

#include "platform/named_mutex.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/immortal.h"
#include "platform/posix/file_lock_mutex.h"
#include "platform/posix/mutex_place.h"
#include "platform/posix/mutex_segment.h"
#include "platform/posix/turn_word.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kFileSuffix = ".lock";
constexpr std::chrono::nanoseconds kCheckInterval = 1s;
// Whoever moves the place to the file lock leaves the others that long to see it at their next check.
constexpr auto kGrace = kCheckInterval + 100ms;
// A place that changes under every take is given up on after that many, and the call fails.
constexpr int kRounds = 4;
constexpr int kTokenTries = 16;
// The threads of a process share one token on their own word.
constexpr Token kThreadsToken = 1;
constexpr Taker kThreads{.token = kThreadsToken, .lives = -1};

enum class Mode : std::uint8_t { unsettled, segment, file_lock, alone };
enum class Made : std::uint32_t { not_yet, in_making, made };

// Zeroed, it is not yet made.
struct ProcessState {
  std::atomic<Made> made;
  // The process that made it, or is making it; asked for at every take where pages are not wiped at a fork.
  std::atomic<pid_t> process;
  Mode mode;
  Token token;
  TurnWord threads;
  std::atomic<std::thread::id> holder;
  unsigned depth;
  std::int64_t next_check;  // On the coarse clock.
  Clock::time_point claims_seen;
  // This process moved the place to the file lock, and takes no turn before then.
  std::optional<Clock::time_point> first_file_turn;
  // Made when the token is, and given to the turn word.
  Taker taker;
  ProcessIdentity self;
};

struct SharedMutex {
  std::string name;  // Of the file.
  ProcessState* process = nullptr;
  bool wipes_on_fork = false;
  // What this process, or the parent it was forked from, opened and attached.
  std::optional<MutexPlace> place;
  FileIdentity folder;
  Attachment segment;
  unsigned users = 0;
};

// A lock among the threads of a process that a forked child finds free, however it was made: a child that the
// system call made runs no fork handler, and would otherwise wait for good on a guard that another thread of
// its parent held. It is held only for a few instructions, never while waiting for anything else.
class ProcessGuard {
 public:
  void lock() {
    const pid_t self = getpid();
    for (;;) {
      pid_t seen = 0;
      if (owner_.compare_exchange_weak(seen, self, std::memory_order_acquire)) return;
      // Held by a thread of the parent, which did not come along into this process.
      if (seen != 0 && seen != self && owner_.compare_exchange_weak(seen, self, std::memory_order_acquire))
        return;
      std::this_thread::yield();
    }
  }
  void unlock() { owner_.store(0, std::memory_order_release); }

 private:
  std::atomic<pid_t> owner_ = 0;
};

// The mutexes of the process by name, so that each name is one mutex however often it is opened: two would
// each take the other's token for a dead process's.
struct Registry {
  ProcessGuard guard;
  std::vector<SharedMutex*> open;
  std::atomic<bool> fork_handlers_installed = false;
};
constinit Immortal<Registry> registry;

std::int64_t coarse_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::nanoseconds(std::chrono::seconds(now.tv_sec)).count() + now.tv_nsec;
}

// Reads the clock only once something has to wait.
class Wait {
 public:
  explicit Wait(std::chrono::milliseconds limit) : limit_(limit) {}

  Clock::time_point since() {
    if (!started_) start_ = Clock::now();
    started_ = true;
    return start_;
  }
  Clock::time_point deadline() { return since() + limit_; }
  Clock::duration waited() const { return started_ ? Clock::now() - start_ : Clock::duration::zero(); }

 private:
  std::chrono::milliseconds limit_;
  bool started_ = false;
  Clock::time_point start_;
};

// Closes a descriptor only while it is still the file's: the host may have closed it and opened one of its
// own.
void let_go(Descriptor& descriptor, FileIdentity identity) {
  if (descriptor && identity_of(descriptor.get()) != identity) descriptor.release();
  descriptor = Descriptor(-1);
}

void forget_place(SharedMutex& mutex) {
  if (mutex.place) {
    let_go(mutex.place->file.descriptor, mutex.place->file.identity);
    let_go(mutex.place->folder, mutex.folder);
    mutex.place.reset();
  }
  detach(mutex.segment);
}

ProcessState* new_process_page(bool& wipes_on_fork) {
  void* page =
      mmap(nullptr, sizeof(ProcessState), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) throw std::bad_alloc();
  wipes_on_fork = madvise(page, sizeof(ProcessState), MADV_WIPEONFORK) == 0;
  return static_cast<ProcessState*>(page);
}

// Makes the process's state where a fork left it zeroed, after letting go of what the parent had. Where pages
// are not wiped, a child finds its parent's state as it was, made or half made, and starts it anew.
ProcessState& state_of(SharedMutex& mutex) {
  ProcessState& state = *mutex.process;
  for (;;) {
    Made made = state.made.load(std::memory_order_acquire);
    if (!mutex.wipes_on_fork && made != Made::not_yet && state.process != getpid()) {
      state.made.compare_exchange_strong(made, Made::not_yet);
      continue;
    }
    if (made == Made::made) return state;
    if (made == Made::in_making) {
      std::this_thread::yield();
      continue;
    }
    state.process = getpid();
    if (!state.made.compare_exchange_strong(made, Made::in_making)) continue;
    forget_place(mutex);
    state.mode = Mode::unsettled;
    state.token = kNoToken;
    state.taker = {};
    state.threads.word.store(0);
    state.threads.claim.store(kNoToken);
    state.holder.store({});
    state.depth = 0;
    state.next_check = 0;
    state.claims_seen = {};
    state.first_file_turn.reset();
    state.made.store(Made::made, std::memory_order_release);
    return state;
  }
}

// A token whose byte no other process holds.
Token hold_new_token(int file, const ProcessIdentity& self) {
  for (int tries = 0; tries < kTokenTries; ++tries) {
    if (const Token token = random_token(); hold_token(file, token, self)) return token;
  }
  return kNoToken;
}

// Looks for the place, and for what its processes use, anew. Returns false when it could not be done in time.
bool settle(SharedMutex& mutex, ProcessState& state, Wait& wait, Search search = Search::all) {
  forget_place(mutex);
  state.mode = Mode::unsettled;
  try {
    mutex.place = open_mutex_place(mutex.name);
  } catch (const std::bad_alloc&) {
    return false;
  }
  state.self = own_identity();
  const Token token = mutex.place ? hold_new_token(mutex.place->file.descriptor.get(), state.self) : kNoToken;
  if (token == kNoToken) {
    forget_place(mutex);
    state.mode = Mode::alone;
    return true;
  }
  mutex.folder = identity_of(mutex.place->folder.get()).value_or(FileIdentity{});
  const SegmentOwner owner{mutex.place->file.identity, mutex.folder, mutex.name};
  std::optional<Settlement> settled = settle_place(mutex.place->file, owner, token, wait.deadline(), search);
  if (!settled) return false;
  state.token = token;
  state.taker = {.token = token,
                 .lives = mutex.place->file.descriptor.get(),
                 .file = mutex.place->file.identity,
                 .self = &state.self};
  state.mode = settled->scheme == Scheme::segment ? Mode::segment : Mode::file_lock;
  mutex.segment = settled->attachment;
  state.next_check = coarse_now() + kCheckInterval.count();
  if (settled->moved_place) state.first_file_turn = Clock::now() + kGrace;
  return true;
}

// Whether the descriptors are still ours, the name still gives the file, and the file still records what the
// process uses. A file that was removed or replaced retires its segment, so that all its users look again.
[[gnu::noinline]] bool check_place(SharedMutex& mutex, ProcessState& state) {
  const MutexFile& file = mutex.place->file;
  struct stat status {};
  if (fstat(file.descriptor.get(), &status) != 0 || identity_of(status) != file.identity ||
      identity_of(mutex.place->folder.get()) != mutex.folder) {
    return false;
  }
  keep_token(file.descriptor.get(), state.token);
  const bool named =
      status.st_nlink > 0 && names_file(mutex.place->folder.get(), mutex.name.c_str(), file.identity);
  if (named && check_record(file, mutex.segment) != Record::changed) return true;
  retire(mutex.segment);
  return false;
}

// Right after a take, at most once a second.
bool is_place_still_fit(SharedMutex& mutex, ProcessState& state) {
  const std::int64_t now = coarse_now();
  if (now < state.next_check) return true;
  state.next_check = now + kCheckInterval.count();
  return check_place(mutex, state);
}

WaitResult result_of(bool abandoned) { return abandoned ? WaitResult::abandoned : WaitResult::acquired; }

// The process's turn by the file lock; nothing when the place is to be looked for again.
[[gnu::noinline]] std::optional<WaitResult> take_file_lock_turn(SharedMutex& mutex, ProcessState& state,
                                                                Wait& wait) {
  if (state.first_file_turn) {
    std::this_thread::sleep_until(std::min(*state.first_file_turn, wait.deadline()));
    if (Clock::now() < *state.first_file_turn) return WaitResult::timed_out;
    state.first_file_turn.reset();
  }
  const MutexFile& file = mutex.place->file;
  const int folder = mutex.place->folder.get();
  const FileTurn turn = take_file_turn(
      file, {.lock = {.deadline = wait.deadline(),
                      .since = wait.since(),
                      .is_replaced = [&] { return !names_file(folder, mutex.name.c_str(), file.identity); },
                      .claims_seen = &state.claims_seen},
             .token = state.token,
             .self = &state.self});
  if (turn == FileTurn::timed_out) return WaitResult::timed_out;
  if (turn == FileTurn::taken || turn == FileTurn::abandoned) {
    if (is_place_still_fit(mutex, state)) return result_of(turn == FileTurn::abandoned);
    give_file_turn(file);
  }
  return std::nullopt;
}

// For the thread whose turn it is among the process's.
WaitResult take_process_turn(SharedMutex& mutex, ProcessState& state, Wait& wait) {
  for (int round = 0; round < kRounds; ++round) {
    if (state.mode == Mode::unsettled && !settle(mutex, state, wait)) return WaitResult::failed;
    if (state.mode == Mode::alone) return WaitResult::acquired;
    bool abandoned = false;
    if (state.mode == Mode::segment) {
      Segment& segment = *mutex.segment.segment;
      if (segment.retired.load(std::memory_order_relaxed) != 0) {
        state.mode = Mode::unsettled;
        continue;
      }
      if (!try_take_turn(segment.turn, state.token)) {
        const TurnOutcome outcome = wait_for_turn(segment.turn, state.taker, wait.deadline(),
                                                  [&] { return segment.retired.load() != 0; });
        if (outcome == TurnOutcome::timed_out) return WaitResult::timed_out;
        if (outcome == TurnOutcome::stopped) {
          state.mode = Mode::unsettled;
          continue;
        }
        abandoned = outcome == TurnOutcome::abandoned;
      }
      // Read after the take: whoever retires the segment waits for a turn taken before it said so.
      if (segment.retired.load() == 0 && is_place_still_fit(mutex, state)) return result_of(abandoned);
      give_turn(segment.turn, state.taker);
    } else if (const std::optional<WaitResult> result = take_file_lock_turn(mutex, state, wait)) {
      return *result;
    }
    state.mode = Mode::unsettled;
  }
  return WaitResult::failed;
}

// The host closed the descriptor of the file inside the turn, which let go of the lock with it; whoever took
// the lock since waits for the file to say that the turn has ended. The file is found again by its name.
[[gnu::noinline]] void end_lost_file_turn(SharedMutex& mutex, ProcessState& state) {
  state.mode = Mode::unsettled;
  try {
    const std::optional<MutexPlace> place = open_mutex_place(mutex.name);
    if (place && place->file.identity == mutex.place->file.identity) end_lost_turn(place->file, state.token);
  } catch (const std::bad_alloc&) {
    // Whoever waits for the turn takes it after a few seconds.
  }
}

void give_process_turn(SharedMutex& mutex, ProcessState& state) {
  if (state.mode == Mode::segment) give_turn(mutex.segment.segment->turn, state.taker);
  if (state.mode == Mode::file_lock && !give_file_turn(mutex.place->file)) end_lost_file_turn(mutex, state);
}

SharedMutex& shared_of(void* native) { return *static_cast<SharedMutex*>(native); }

// A child that fork() made finds the registry as it was between two changes.
void install_fork_handlers() {
  if (registry->fork_handlers_installed.exchange(true)) return;
  pthread_atfork([] { registry->guard.lock(); }, [] { registry->guard.unlock(); },
                 [] { registry->guard.unlock(); });
}

// The process's mutex of the file's name, made when it is new.
SharedMutex* find_or_make(const std::string& file_name) {
  const std::lock_guard guard(registry->guard);
  for (SharedMutex* open : registry->open) {
    if (open->name == file_name) {
      ++open->users;
      return open;
    }
  }
  registry->open.reserve(registry->open.size() + 1);
  auto shared = std::make_unique<SharedMutex>();
  shared->name = file_name;
  shared->process = new_process_page(shared->wipes_on_fork);
  shared->users = 1;
  registry->open.push_back(shared.get());
  return shared.release();
}

// Looks for the place without waiting, so that the process takes part at once in what the place's processes
// do. A place that cannot be settled so is looked for again at the first take, and the wait that a move to
// the file lock asks for is the first take's, within its limit.
void settle_at_once(SharedMutex& mutex) {
  ProcessState& state = state_of(mutex);
  if (!try_take_turn(state.threads, kThreadsToken)) return;
  if (state.mode == Mode::unsettled) {
    Wait at_once(std::chrono::milliseconds(0));
    settle(mutex, state, at_once, Search::without_retiring);
  }
  give_turn(state.threads, kThreads);
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::open(const char* name) {
  install_fork_handlers();
  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  SharedMutex* shared = find_or_make(std::string(name).append(kFileSuffix));
  mutex->native_ = shared;
  settle_at_once(*shared);
  return mutex;
}

NamedMutex::~NamedMutex() {
  if (!native_) return;
  SharedMutex& shared = shared_of(native_);
  const std::lock_guard guard(registry->guard);
  if (--shared.users > 0) return;
  ProcessState& state = state_of(shared);
  if (state.depth > 0) give_process_turn(shared, state);
  forget_place(shared);
  munmap(shared.process, sizeof(ProcessState));
  std::erase(registry->open, &shared);
  // The library may be unloaded next, and must leave nothing behind.
  if (registry->open.empty()) registry->open = std::vector<SharedMutex*>();
  delete &shared;
}

WaitResult NamedMutex::lock(std::chrono::milliseconds limit, std::chrono::steady_clock::duration* waited) {
  SharedMutex& shared = shared_of(native_);
  ProcessState& state = state_of(shared);
  const std::thread::id caller = std::this_thread::get_id();
  if (waited) *waited = Clock::duration::zero();
  if (state.holder.load(std::memory_order_relaxed) == caller) {
    ++state.depth;
    return WaitResult::acquired;
  }
  Wait wait(limit);
  if (!try_take_turn(state.threads, kThreadsToken) &&
      wait_for_turn(state.threads, kThreads, wait.deadline(), nullptr) != TurnOutcome::taken) {
    if (waited) *waited = wait.waited();
    return WaitResult::timed_out;
  }
  state.holder.store(caller, std::memory_order_relaxed);
  state.depth = 1;
  const WaitResult result = take_process_turn(shared, state, wait);
  if (result != WaitResult::acquired && result != WaitResult::abandoned) {
    state.depth = 0;
    state.holder.store({}, std::memory_order_relaxed);
    give_turn(state.threads, kThreads);
  }
  if (waited) *waited = wait.waited();
  return result;
}

// Every call ends here. Beginning at a cache line, the release does not cost more, as it did by a fifth, when
// code elsewhere in the library grows or shrinks.
[[gnu::aligned(64)]] bool NamedMutex::unlock() {
  SharedMutex& shared = shared_of(native_);
  ProcessState& state = state_of(shared);
  if (state.holder.load(std::memory_order_relaxed) != std::this_thread::get_id() || state.depth == 0)
    return false;
  if (--state.depth > 0) return true;
  give_process_turn(shared, state);
  state.holder.store({}, std::memory_order_relaxed);
  give_turn(state.threads, kThreads);
  return true;
}

}  // namespace platform
