// What all sessions of the process share: the mutex that makes calls take turns, and the networks.

#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "speller/call_wait.h"

namespace speller {

// Takes the named mutex, which is made on first use. Returns false, and does not hold it, when it cannot be
// made or had in time, or when its last owner died holding it. `waited`, when given, is how long it waited.
bool AcquireSpellerMutex(std::chrono::steady_clock::duration* waited = nullptr,
                         std::chrono::milliseconds limit = kLongestCallWait);
bool ReleaseSpellerMutex();

// Holds the mutex, if it can be had, for one call of the host's, and counts what the call waits for.
class HostCall {
 public:
  HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
  ~HostCall();

  bool has_turn() const { return waits_.has_value(); }

 private:
  std::optional<CallWaits> waits_;
};

// Runs `wait`, for what another process holds, without the caller's turn: the other calls of the user's
// processes go on meanwhile, as if nothing waited, and no wait for a neighbour's lock is ever made with the
// turn held, so that none can be part of a cycle. The turn is taken back after it, within what the call may
// still wait. Whatever the calls that ran meanwhile did is the caller's to find out: they may have changed or
// freed what it works on.
//
// Returns false when the turn could not be had back. The call then holds no turn, and answers
// SPELLER_ERR_MUTEX without touching anything that the turn keeps. A call made from inside another, as from
// the dialog's message loop, cannot give back the turn of the one that it interrupts, and waits with it; so
// does work outside a call.
bool WaitWithoutTurn(const std::function<void()>& wait);

// Count the sessions that use the networks. They return whether this was the first, and whether none is left.
bool AddSessionRef();
bool ReleaseSessionRef();
// Takes a session out of the count, and unloads the networks after the last.
void ReleaseLexicons();

// Makes the C++ runtime's record of the calling thread's exceptions where the runtime would make it at the
// first exception, which may be the one of exhausted memory. The loader makes it with each thread elsewhere.
#ifdef _WIN32
void MakeExceptionRecord();
#else
inline void MakeExceptionRecord() {}
#endif

void OnLibraryLoaded();
// Frees whatever the host has left open, unless some thread is still inside a call.
void OnLibraryUnloading();

}  // namespace speller
