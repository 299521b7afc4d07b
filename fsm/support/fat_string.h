// Names inside the library are "fat" strings, of 16-bit characters; "thin" ones have 8-bit characters. Every
// routine here that makes a string gives null when it cannot.

#pragma once

#include <memory>
#include <string_view>

namespace fsm {

using FAT_CHAR = char16_t;
using FatView = std::u16string_view;
// Both are terminated.
using FAT_STR = std::unique_ptr<FAT_CHAR[]>;
using ThinString = std::unique_ptr<char[]>;

constexpr bool is_thin(FAT_CHAR c) { return c <= 0xFF; }
constexpr FAT_CHAR widen(char c) { return static_cast<unsigned char>(c); }

// -1, 0 or 1, by the values of the characters.
int FAT_STR_COMPARE(FatView a, FatView b);
int FAT_CHAR_COMPARE(FAT_CHAR a, FAT_CHAR b);
// Negative, 0 or positive in the order of names, in which the letters A to Z and a to z come first.
int FAT_STR_COLLATE(FatView a, FatView b);

std::size_t FAT_STR_LENGTH(const FAT_CHAR* text);
// The routine's name is for the report of a failure.
FAT_STR FAT_STR_COPY(FatView text, const char* routine = "FAT_STR_COPY");
FAT_CHAR* FAT_STR_COPY_INTO(FAT_CHAR* target, FatView text);
FAT_STR INTEGER_TO_FSTRING(int number);

// One character for each byte, and back by dropping the high bytes.
FAT_STR THIN_TO_FAT(std::string_view text);
char* FAT_TO_THIN(FatView text, char* target);
ThinString FAT_TO_THIN(FatView text);

// From and to UTF-8. A target must hold fat_utf8_size(text) bytes.
FAT_STR UTF8_THIN_TO_FAT(std::string_view text);
char* UTF8_FAT_TO_THIN(FatView text, char* target);
ThinString UTF8_FAT_TO_THIN(FatView text);

// Each converts into a buffer of its own, which its next call overwrites and the matching routine frees.
const FAT_CHAR* THIN_TO_TEMP_FAT(std::string_view text);
const FAT_CHAR* UTF8_THIN_TO_TEMP_FAT(std::string_view text);
void FREE_TEMP_FAT();
void FREE_UTF8_TEMP_FAT();

}  // namespace fsm
