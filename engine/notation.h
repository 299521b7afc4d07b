// The lexicon notation, in which the networks and the user lexicons spell words: a capital is '9' and the
// small letter, n-tilde is '8', and dots are left out. Etxea is 9etxea and Ñandu is 98andu. A user word may
// end in 'R' for an 'r' that doubles before an ending.

#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

inline constexpr char kCapitalMark = '9';
inline constexpr char kNTildeMark = '8';
inline constexpr char kSmallNTilde = '\xF1';
inline constexpr char kCapitalNTilde = '\xD1';

// Only A to Z have a case here.
constexpr bool IsCapitalLetter(char32_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsSmallLetter(char32_t c) { return c >= 'a' && c <= 'z'; }
template <class Char>
constexpr Char ToSmall(Char c) {
  return IsCapitalLetter(c) ? static_cast<Char>(c - 'A' + 'a') : c;
}
template <class Char>
constexpr Char ToCapital(Char c) {
  return IsSmallLetter(c) ? static_cast<Char>(c - 'a' + 'A') : c;
}

// The character that a byte of the notation stands for, when a capital mark precedes it or not.
constexpr char LetterOf(char byte, bool capital) {
  if (byte == kNTildeMark) return capital ? kCapitalNTilde : kSmallNTilde;
  return capital ? ToCapital(byte) : byte;
}

// Each writes as much as fits, with a terminator, into a buffer that is not empty, and returns what it wrote.
std::string_view ToLexiconNotation(std::span<char> buffer, std::string_view word, bool mark_final_r);
std::string_view ToLexiconNotationSimple(std::span<char> buffer, std::string_view word);
std::string_view FromLexiconNotation(std::span<char> buffer, std::string_view notation, bool& final_r_marked);
std::string_view FromLexiconNotationSimple(std::span<char> buffer, std::string_view notation);

// Enough for the whole notation of a word of that length.
constexpr std::size_t NotationSize(std::size_t length) { return 2 * length + 2; }

// Room that comes from the heap only when it is more than ordinary words need. Throws std::bad_alloc.
class WorkBuffer {
 public:
  explicit WorkBuffer(std::size_t size)
      : large_(size > sizeof small_ ? new char[size] : nullptr), size_(size) {}

  std::span<char> room() { return {large_ ? large_.get() : small_, size_}; }

 private:
  // Tokens shorter than this need no heap.
  static constexpr std::size_t kShortToken = 128;
  char small_[NotationSize(kShortToken - 1)];
  std::unique_ptr<char[]> large_;
  std::size_t size_;
};
