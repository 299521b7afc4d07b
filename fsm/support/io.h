// The hooks through which the library prints and reads. Emptying a slot disables it.

#pragma once

#include <cstdarg>
#include <cstdio>

namespace fsm {

struct IoHooks {
  int (*print_to_stream)(std::FILE* stream, const char* format, std::va_list arguments);
  int (*print)(const char* format, std::va_list arguments);
  int (*put_string)(const char* text, std::FILE* stream);
  int (*put_char_to_stream)(int c, std::FILE* stream);
  int (*put_char)(int c);
  char* (*get_line)(char* buffer);  // The buffer holds kInputLineSize characters.
  char* (*get_line_from_stream)(char* buffer, int size, std::FILE* stream);
  int (*get_byte_from_stream)(std::FILE* stream);
  int (*get_char_from_stream)(std::FILE* stream);
  int (*get_char)();
};
inline constexpr int kInputLineSize = 1024;

// Starts out with the standard stream functions.
extern IoHooks io_hooks;

// Each gives its hook's result, and the one shown when the slot is empty.
[[gnu::format(printf, 2, 3)]] int io_fprintf(std::FILE* stream, const char* format, ...);  // 0
[[gnu::format(printf, 1, 2)]] int io_printf(const char* format, ...);                      // 0
int io_fputs(const char* text, std::FILE* stream);                                         // 1
void io_putc(int c, std::FILE* stream);
char* io_fgets(char* buffer, int size, std::FILE* stream);  // null
int io_getchar();                                           // EOF
inline int io_fgetc(std::FILE* stream) {                    // EOF
  return io_hooks.get_byte_from_stream ? io_hooks.get_byte_from_stream(stream) : EOF;
}

}  // namespace fsm
