// UTF-8 for fat strings, and conversions between the three Unicode forms. Positions passed by reference
// advance to where the work stopped.

#pragma once

#include "fsm/support/fat_string.h"

namespace fsm {

enum class Conversion { ok, source_exhausted, target_exhausted, source_illegal };

inline constexpr FAT_CHAR kReplacementCharacter = 0xFFFD;

// Whether the bytes are exactly one sequence. Surrogates pass here; the decoder refuses them.
bool is_legal_utf8(const char* bytes, std::size_t length);
// Whether the sequence that the first byte announces is legal and ends in time.
bool is_legal_utf8_sequence(const char* bytes, const char* end);
bool contains_utf8(std::string_view text);
std::size_t utf8_char_count(std::string_view text);

// A character above U+FFFF becomes U+FFFD. A null end means that the text is terminated. After a failure the
// position is unchanged.
Conversion utf8_decode_char(const char*& position, const char* end, FAT_CHAR& c);
// Reads from a terminated text; after a failure the character is U+FFFD and one byte has been passed.
Conversion read_utf8_char(const char*& position, FAT_CHAR& c);
// Writes a terminator. Each byte that cannot be decoded is reported on stderr and becomes U+FFFD; the result
// is that of the last such failure.
Conversion utf8_to_fat(const char*& source, const char* source_end, FAT_CHAR*& target);

// Both terminate what they write, also when the target is too small.
Conversion fat_char_to_utf8(FAT_CHAR c, char* target, char* target_end);
Conversion fat_to_utf8(FatView text, char* target, char* target_end);
// Enough bytes for the text and its terminator.
std::size_t fat_utf8_size(FatView text);

// A strict conversion refuses unpaired surrogates and values above U+10FFFF; a lenient one passes the former
// through and writes U+FFFD for the latter. A high surrogate that ends a UTF-16 source always passes.
enum class Strictness { strict, lenient };

Conversion utf32_to_utf16(const char32_t*& source, const char32_t* source_end, char16_t*& target,
                          char16_t* target_end, Strictness strictness);
Conversion utf16_to_utf32(const char16_t*& source, const char16_t* source_end, char32_t*& target,
                          char32_t* target_end, Strictness strictness);
Conversion utf16_to_utf8(const char16_t*& source, const char16_t* source_end, char*& target, char* target_end,
                         Strictness strictness);
Conversion utf8_to_utf16(const char*& source, const char* source_end, char16_t*& target, char16_t* target_end,
                         Strictness strictness);
Conversion utf32_to_utf8(const char32_t*& source, const char32_t* source_end, char*& target, char* target_end,
                         Strictness strictness);
Conversion utf8_to_utf32(const char*& source, const char* source_end, char32_t*& target,
                         char32_t* target_end);

}  // namespace fsm
