// The tokens of a mutex's file, and whether the processes that hold them still live. A token names a process
// among those that share the file, never by its pid, which another PID namespace may give to another process
// at the same time.
//
// Each process holds, for as long as it lives, a process-owned lock on the byte of the file that its token
// names, which the kernel lets go when the process dies and which a forked child does not inherit; and it
// writes, once, beside the token, who it is: its pid, its PID namespace and its start time. A waiter of the
// same PID namespace asks the kernel whether that process still lives, which no descriptor that the host
// closes can change, nor another copy of this library in the same process, whose locks would never conflict
// with its own. The lock decides only where the waiter cannot ask: across PID namespaces and machines, where
// /proc does not tell, or where the record was overwritten. It is probed as an open file description would
// take it, which sees the locks of the prober's own process too.
//
// See mutex_file_map.h for where the bytes lie.

#pragma once

#include <cstdint>
#include <optional>

namespace platform {

using Token = std::uint32_t;
inline constexpr Token kNoToken = 0;

// Who holds a token, as the file keeps it; 32-bit and 64-bit processes share it.
struct ProcessIdentity {
  std::uint32_t pid = 0;
  std::uint32_t sum = 0;  // Of the rest, so that a record overwritten in part is not taken.
  std::uint64_t boot = 0;
  std::uint64_t pid_namespace = 0;  // 0 where /proc does not tell.
  std::uint64_t start = 0;          // In clock ticks after the boot.
};
static_assert(sizeof(ProcessIdentity) == 32, "32-bit and 64-bit processes share the record");

// This process, as the kernel tells it. Asks the system; for settling, not for every take.
ProcessIdentity own_identity();

// A hash of the machine's boot, where /proc tells it.
std::optional<std::uint64_t> boot_of_machine();

// A token that this process may try: random, never kNoToken, and fitting the word.
Token random_token();

// Makes the token this process's: fails when another live process has it, or when the file system keeps no
// locks or the file takes no record of who holds it.
bool hold_token(int lives, Token token, const ProcessIdentity& self);
// Takes the token's byte again: closing any descriptor of the file, as the host or another copy of this
// library in the process may, drops the process's locks on it.
void keep_token(int lives, Token token);
bool is_token_alive(int lives, Token token, const ProcessIdentity& self);
// Whether any process but the caller holds a token of the file, by the tokens' locks.
bool is_any_other_token_alive(int lives, Token own);

}  // namespace platform
