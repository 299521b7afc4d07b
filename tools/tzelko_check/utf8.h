// Files and terminals speak UTF-8, and the library UTF-16.

#pragma once

#include <string>
#include <string_view>

// Each byte that belongs to no valid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view bytes);
// Half a surrogate pair becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// A surrogate pair is one character.
std::size_t CountCharacters(std::u16string_view text);
