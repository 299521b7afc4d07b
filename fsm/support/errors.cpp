/*
 * Sends errors to one hook shared by the whole process and writes messages to standard error.
 * raise_error picks the installed hook or the default handler, and the out-of-memory and length
 * checks go through it, so what their callers get back depends on the hook. Warnings skip the hook
 * and return; print_and_exit and programming_error skip it and throw.
 */
#include "fsm/support/errors.h"

#include <cstdlib>
#include <utility>

#include "fsm/support/io.h"

namespace fsm {
namespace {

ErrorHook error_hook = nullptr;

void print_error(const char* message, const char* routine, int value) {
  io_fprintf(stderr, "** ERROR: %s in '%s' (%d) **\n", message, routine, value);
}

}  // namespace

ErrorHook set_error_hook(ErrorHook hook) { return std::exchange(error_hook, hook); }

int default_error_handler(const char* message, const char* routine, int value) {
  print_error(message, routine, value);
  io_printf("Press return to exit.\n");
  io_getchar();
  std::exit(-1);
}

int throwing_error_handler(const char* message, const char* routine, int value) {
  print_error(message, routine, value);
  throw Error();
}

int raise_error(const char* message, const char* routine, std::int64_t value) {
  // The value is narrowed to int, so one outside that range reaches the hook changed.
  return (error_hook ? error_hook : default_error_handler)(message, routine, static_cast<int>(value));
}

int out_of_memory_error(const char* routine) { return raise_error("Out of memory", routine); }

int check_positive_length(int length, const char* routine) {
  // If the hook returns, its result stands in for the length, and it need not be positive.
  return length > 0 ? length : raise_error("Negative or zero length", routine, length);
}

void print_warning(const char* message, const char* routine, std::int64_t value) {
  io_fprintf(stderr, "%% Warning: %s in '%s' (%d)\n", message, routine, static_cast<int>(value));
}

void print_and_exit(const char* text) {
  io_fprintf(stderr, "%s\n", text);
  throw Error();
}

void programming_error(const char* routine, const char* format, ...) {
  std::fprintf(stderr, "\nPROGRAMMING ERROR in %s() :\n  ", routine);
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);  // NOLINT(clang-analyzer-valist.Uninitialized)
  va_end(arguments);
  std::fputs("\n\n  ---- Please report ----\n\n", stderr);
  throw Error();
}

}  // namespace fsm
