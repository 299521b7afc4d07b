/*
 * Fills the global hook table with forwarders to the C standard streams and defines wrappers that
 * call through it. A wrapper looks at its slot on every call, so a hook that is swapped or emptied
 * takes effect from the next call on. The table is constant-initialised, so static constructors
 * elsewhere can already print through it.
 */
#include "fsm/support/io.h"

namespace fsm {

// NOLINTNEXTLINE(cert-err58-cpp): the hooks are only named here, not called.
constinit IoHooks io_hooks = {
    .print_to_stream = [](std::FILE* stream, const char* format,
                          std::va_list arguments) { return std::vfprintf(stream, format, arguments); },
    .print = [](const char* format, std::va_list arguments) { return std::vprintf(format, arguments); },
    .put_string = [](const char* text, std::FILE* stream) { return std::fputs(text, stream); },
    .put_char_to_stream = [](int c, std::FILE* stream) { return std::putc(c, stream); },
    .put_char = [](int c) { return std::putchar(c); },
    .get_line = [](char* buffer) { return std::fgets(buffer, kInputLineSize, stdin); },
    .get_line_from_stream = [](char* buffer, int size,
                               std::FILE* stream) { return std::fgets(buffer, size, stream); },
    .get_byte_from_stream = [](std::FILE* stream) { return std::fgetc(stream); },
    .get_char_from_stream = [](std::FILE* stream) { return std::getc(stream); },
    .get_char = [] { return std::getchar(); },
};

int io_fprintf(std::FILE* stream, const char* format, ...) {
  if (!io_hooks.print_to_stream) return 0;
  std::va_list arguments;
  va_start(arguments, format);
  // The hook takes a va_list because an ellipsis cannot be passed on. The result is kept so that
  // va_end runs before the return.
  const int result = io_hooks.print_to_stream(stream, format, arguments);
  va_end(arguments);
  return result;
}

int io_printf(const char* format, ...) {
  if (!io_hooks.print) return 0;
  std::va_list arguments;
  va_start(arguments, format);
  const int result = io_hooks.print(format, arguments);
  va_end(arguments);
  return result;
}

int io_fputs(const char* text, std::FILE* stream) {
  // fputs reports failure as EOF, which is negative, so the 1 of an empty slot reads as success.
  return io_hooks.put_string ? io_hooks.put_string(text, stream) : 1;
}

void io_putc(int c, std::FILE* stream) {
  if (io_hooks.put_char_to_stream) io_hooks.put_char_to_stream(c, stream);
}

char* io_fgets(char* buffer, int size, std::FILE* stream) {
  // fgets also gives null at the end of input, so a reading loop ends when the slot is empty.
  return io_hooks.get_line_from_stream ? io_hooks.get_line_from_stream(buffer, size, stream) : nullptr;
}

int io_getchar() { return io_hooks.get_char ? io_hooks.get_char() : EOF; }

}  // namespace fsm
