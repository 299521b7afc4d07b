/*
 * Translates words to and from the lexicon notation, byte by byte, in buffers that the caller
 * owns. The views returned point into those buffers and are followed by a terminator.
 */
#include "engine/notation.h"

std::string_view ToLexiconNotation(std::span<char> buffer, std::string_view word, bool mark_final_r) {
  std::size_t length = 0;
  for (const char c : word) {
    // Keeps room for a mark, its letter and the terminator, so a capital is never cut in half. A
    // buffer of 4 bytes takes 9e of Etxea and stops.
    if (length + 2 >= buffer.size()) break;
    if (IsCapitalLetter(c) || c == kCapitalNTilde) buffer[length++] = kCapitalMark;
    if (c != '.') buffer[length++] = c == kSmallNTilde || c == kCapitalNTilde ? kNTildeMark : ToSmall(c);
  }
  buffer[length] = '\0';
  // Looks at what was written, after dots are gone: "ur." gives uR.
  if (mark_final_r && length > 0 && buffer[length - 1] == 'r') buffer[length - 1] = 'R';
  return {buffer.data(), length};
}

std::string_view ToLexiconNotationSimple(std::span<char> buffer, std::string_view word) {
  return ToLexiconNotation(buffer, word, false);
}

std::string_view FromLexiconNotation(std::span<char> buffer, std::string_view notation,
                                     bool& final_r_marked) {
  std::size_t length = 0;
  std::size_t taken = 0;
  while (taken < notation.size() && length + 1 < buffer.size()) {
    const char byte = notation[taken++];
    if (byte != kCapitalMark) {
      // ToSmall turns a marked final R back into r.
      buffer[length++] = LetterOf(ToSmall(byte), false);
    } else if (taken < notation.size()) {
      // A mark with nothing after it is dropped.
      buffer[length++] = LetterOf(notation[taken++], true);
    }
  }
  buffer[length] = '\0';
  final_r_marked = taken > 0 && notation[taken - 1] == 'R';
  return {buffer.data(), length};
}

std::string_view FromLexiconNotationSimple(std::span<char> buffer, std::string_view notation) {
  bool final_r_marked = false;
  return FromLexiconNotation(buffer, notation, final_r_marked);
}
