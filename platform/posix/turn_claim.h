// The claim on the next turn, for every turn that processes wait for: the turn word's (turn_word.h) and a
// locked file's (file_lock.h), the fallback's turn of the mutex among them.
//
// A process that gives a turn back and takes it again at once would win nearly every time against those that
// wait asleep or between their tries, and so would one that began to wait later. So a waiter that has waited
// a while claims the next turn, and every other waiter leaves a free turn to the claimant until it has had
// it. One waiter at a time holds the claim, and gives it up whichever way its wait ends. A claimant may be
// stopped, or die, or be a child that outlived its parent with a copy of its claim: a claim holds the others
// back only while its owner can be seen to wait, and for a second at most without a sign of it.
//
// Where the claim is kept, and what shows that its owner waits, is the board's affair: a word beside the turn
// word, or locks far past the end of the locked file.

#pragma once

#include <chrono>
#include <concepts>

namespace platform {

// A waiter claims the next turn once it has waited this long.
inline constexpr std::chrono::milliseconds kClaimPatience{20};
// A claim holds others back for no longer than this without a sign that its owner still waits.
inline constexpr std::chrono::seconds kClaimLife{1};

// `claim(held)` makes the waiter's claim where nobody else holds one, or shows that the held one's owner
// still waits, and answers whether the waiter holds it; `give_up()` lets it go; `holds_back(now, waited)`
// answers whether another's claim that still counts keeps back a waiter that has waited that long.
template <class Board>
concept ClaimBoard = requires(Board& board, bool held, std::chrono::steady_clock::time_point now,
                              std::chrono::steady_clock::duration waited) {
  { board.claim(held) } -> std::same_as<bool>;
  board.give_up();
  { board.holds_back(now, waited) } -> std::same_as<bool>;
};

// A waiter's claim on the next turn, from the first try of its wait to the last.
template <ClaimBoard Board>
class TurnClaim {
 public:
  using Clock = std::chrono::steady_clock;

  TurnClaim(Board& board, Clock::time_point since) : board_(board), since_(since) {}
  TurnClaim(const TurnClaim&) = delete;
  TurnClaim& operator=(const TurnClaim&) = delete;
  ~TurnClaim() {
    if (held_) board_.give_up();
  }

  // At every try: claims the turn once the waiter has waited long, and keeps the claim alive.
  void keep(Clock::time_point now) {
    if (now - since_ >= kClaimPatience) held_ = board_.claim(held_);
  }

  bool held() const { return held_; }

  // Whether another's claim keeps the waiter from a turn that it finds free.
  bool defers(Clock::time_point now) { return !held_ && board_.holds_back(now, now - since_); }

 private:
  Board& board_;
  const Clock::time_point since_;
  bool held_ = false;
};

}  // namespace platform
