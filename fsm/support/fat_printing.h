// Printing fat characters and strings. Each printer returns a count that its callers add up; it is roughly,
// not exactly, the number of columns used.

#pragma once

#include <cstdio>

#include "fsm/support/fat_string.h"

namespace fsm {

// What the byte-wise printers and the UTF-8 printers write without an escape.
bool is_printable_byte(FAT_CHAR c);
bool fat_char_printable(FAT_CHAR c);

// The upper-case hexadecimal digit of 0 to 15. Any other value is an error and gives '?'.
char SHORT2HEX(unsigned value);
void FPRINTF_CHAR_AS_HEX(unsigned char byte, std::FILE* stream);

// A character above 0xFF is written as <high,low>.
int print_fat_char_plain(FAT_CHAR c, std::FILE* stream);
int print_fat_string_plain(FatView text, std::FILE* stream);
// What is not printable is written as \xHH or \uHHHH.
int print_fat_char(FAT_CHAR c, std::FILE* stream);

// What is not printable is written as \xhh.
int print_utf8_char(FAT_CHAR c, std::FILE* stream);
int print_utf8_string(FatView text, std::FILE* stream);
// With backslash escapes, and %" for the double quote.
int print_utf8_char_escaped(FAT_CHAR c, std::FILE* stream);
// Escaped, and with a percent sign before a lone '%', '0' or '?'.
int print_utf8_symbol(FatView text, std::FILE* stream);

// The special characters, and '%' unless `special` is null, are written in quotes.
int print_fat_char_quoted(FAT_CHAR c, std::FILE* stream, const char* special);
int print_fat_string_quoted(FatView text, std::FILE* stream, const char* special);
int print_utf8_char_quoted(FAT_CHAR c, std::FILE* stream, const char* special);
int print_utf8_string_quoted(FatView text, std::FILE* stream, const char* special);

// UTF-8 with white space, '0', '?' and the double quote in quotes. A target needs four bytes for each
// character and one more. The second form gives null when out of memory.
char* FAT_TO_THIN_ESCAPED(FatView text, char* target);
ThinString FAT_TO_THIN_ESCAPED(FatView text);

}  // namespace fsm
