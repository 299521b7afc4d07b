// How the library fails.
//
// A routine hands a message, its name and a value to the error hook. The hook may throw, and then nothing is
// leaked; or it may return, and then the routine gives the null, false or error result that its declaration
// names. What cannot go on at all prints its text and throws Error.

#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace fsm {

// The reason has been printed by the time this is thrown.
struct Error : std::exception {
  const char* what() const noexcept override { return "finite-state library error"; }
};

using ErrorHook = int (*)(const char* message, const char* routine, int value);

// Returns the previous hook. Without one, errors go to default_error_handler.
ErrorHook set_error_hook(ErrorHook hook);

// Prints the error, waits for a key and ends the process.
[[noreturn]] int default_error_handler(const char* message, const char* routine, int value);
// Prints the error and throws Error.
[[noreturn]] int throwing_error_handler(const char* message, const char* routine, int value);

// These return what the hook returns.
int raise_error(const char* message, const char* routine, std::int64_t value = 0);
int out_of_memory_error(const char* routine);
// The length itself when it is positive.
int check_positive_length(int length, const char* routine);

void print_warning(const char* message, const char* routine, std::int64_t value = 0);

// Both throw Error and bypass the hook. The second, for a broken invariant, bypasses the I/O hooks too.
[[noreturn]] void print_and_exit(const char* text);
[[noreturn, gnu::format(printf, 2, 3)]] void programming_error(const char* routine, const char* format, ...);

// Runs `work`, and reports "Out of memory" in the routine's name if it cannot allocate. Gives the result of
// the work, or an empty one after the report; for work without a result, whether it succeeded.
template <class Work>
auto allocating(const char* routine, Work work) {
  using Result = std::conditional_t<std::is_void_v<decltype(work())>, bool, decltype(work())>;
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      return true;
    } else {
      return work();
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  out_of_memory_error(routine);
  return Result{};
}

// Owns a record that has a freeing routine of its own.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* record) const {
    Free(record);
  }
};
template <class T, auto Free>
using Owner = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace fsm
