// A turn taken in memory: one 32-bit word that threads, and processes that map it, change with atomic
// instructions, and on which the kernel puts waiters to sleep (a futex). Taking a free turn and giving it
// back when nobody waits are one atomic instruction each, with no call of the system.
//
// The word is 0 while the turn is free. Its holder writes its token shifted left by one, and a waiter sets
// the low bit before it sleeps, so that only a release that finds the bit set wakes anybody. A token names
// the process (token_life.h).
//
// A process may die holding the turn, and only a waiter can tell. A waiter that has waited for a while asks
// whether the holder of the token still lives; if not, the holder died in its turn, which the waiter takes
// and reports as abandoned.
//
// A waiter that has waited long claims the next turn (turn_claim.h) in a second word beside the first. The
// word tells nothing of a claimant but its token, and a claimant may be stopped: everyone else leaves the
// turn to it for a claim's life at most, and not at all once its process died.

#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/posix/names.h"
#include "platform/posix/token_life.h"

namespace platform {

struct TurnWord {
  std::atomic<std::uint32_t> word;
  std::atomic<Token> claim;  // A waiter's that has waited long, or kNoToken.
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && sizeof(TurnWord) == 8,
              "32-bit and 64-bit processes share the word");

constexpr Token holder_of(std::uint32_t word) { return word >> 1; }

// Takes a turn that is free and that nobody has claimed. Never waits and makes no call of the system.
inline bool try_take_turn(TurnWord& turn, Token token) {
  const Token claim = turn.claim.load(std::memory_order_relaxed);
  if (claim != kNoToken && claim != token) return false;
  std::uint32_t free = 0;
  return turn.word.compare_exchange_strong(free, token << 1, std::memory_order_seq_cst,
                                           std::memory_order_relaxed);
}

struct Taker {
  Token token = kNoToken;
  // The file of the tokens of the processes that share the word; -1 for a word that only the process's own
  // threads share.
  int lives = -1;
  // Given with the file: what it is, since a host may close the descriptor and open another file under its
  // number, and who this process is.
  FileIdentity file;
  const ProcessIdentity* self = nullptr;
  bool shared() const { return lives >= 0; }
};

enum class TurnOutcome {
  taken,
  abandoned,  // Taken from a holder that died.
  timed_out,
  stopped,  // `stop` said that the word is no longer the one to take, or the tokens' file is no longer at
            // hand.
};

// Waits until the turn is taken, the deadline passes or `stop` says so; `stop` is asked after every sleep.
TurnOutcome wait_for_turn(TurnWord& turn, const Taker& taker, std::chrono::steady_clock::time_point deadline,
                          const std::function<bool()>& stop);

// Gives the turn back, waking one sleeper when there is one.
void give_turn(TurnWord& turn, const Taker& taker);

// Wakes all that sleep on the word, so that they ask `stop`.
void wake_all(TurnWord& turn);

// Waits, until the deadline at most, for whoever holds the turn now to give it back, without taking it.
void wait_until_given_back(TurnWord& turn, std::chrono::steady_clock::time_point deadline);

}  // namespace platform
