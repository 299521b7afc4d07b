// The characters and lines of a dictionary file (docs/file-formats.md). A file is UTF-16, little-endian, when
// it begins with the byte-order mark, and Windows-1252 otherwise. Whoever may write a list decides its size,
// so a file is read a piece at a time and only the first characters of a line are kept.

#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "speller/lexicon_slot.h"

namespace speller {

inline constexpr std::string_view kByteOrderMark = "\xFF\xFE";
inline constexpr Text kLineEnd = u"\r\n";

// Where the bytes of a file come from: fills `into` with those from `offset` on and gives their count, which
// is smaller only at the end; nothing after a failure.
using ByteSource = std::function<std::optional<std::size_t>(std::uint64_t offset, std::span<char> into)>;
// A source over bytes in memory, which must outlive it.
ByteSource SourceOf(std::string_view bytes);

// A file read a piece at a time, so that reading it takes a piece's room, whatever the file's size. Nor does
// its size decide the time it takes: nothing is read from bound() on. A file that goes on past the bound
// ends, for its reader, after the last line end before it, so that no line is read cut short.
class UdrFile {
 public:
  explicit UdrFile(ByteSource source);

  bool utf16() const { return utf16_; }
  // Of the next character.
  std::uint64_t offset() const { return offset_; }
  // Whether a read of the source failed; the file then seems to end there.
  bool failed() const { return failed_; }
  std::uint64_t bound() const;

  // Nothing at the end.
  std::optional<char16_t> Read();
  // Steps back over the character read last; once.
  void Unread();
  // Moves past the lines that hold nothing but their line end, LF or CR LF.
  void SkipWholeEmptyLines();

 private:
  bool Fill();
  void EndBeforeBound();
  std::size_t UnitSize() const { return utf16_ ? sizeof(char16_t) : 1; }

  ByteSource source_;
  bool utf16_ = false;
  bool failed_ = false;
  std::uint64_t offset_ = 0;
  std::uint64_t end_ = 0;
  std::uint64_t piece_start_ = 0;
  std::string piece_;
};

// Text to be written to a file, in its encoding.
struct UdrText {
  bool utf16 = false;
  bool at_start = false;  // Of the file: nothing comes before it.
  std::string bytes;
};

bool IsUtf16File(const UdrFile& file);
// The character of one unit of a file, of one byte or two.
char16_t DecodeUdrUnit(std::string_view unit);

// Nothing at the end.
std::optional<char16_t> ReadUdrChar(UdrFile& file);
void UnreadUdrChar(UdrFile& file);

// Both fail, and write nothing, when the file's encoding cannot hold the text.
bool WriteUdrText(UdrText& text, Text added);
SpellerError WriteUdrLine(UdrText& text, Text line);

// A count of bytes in a file, where it is known to be no more than `most` of memory.
constexpr std::size_t AtMost(std::size_t most, std::uint64_t count) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(most, count));
}

// Where a line stands in its file: from its first byte to its line end.
struct LineSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Reads the next line: the word is what stands before the first '|' and the tag the rest, both without
// trailing blanks, taken from its first characters only, and `fields.line` is no longer than kLongestLine.
// Returns false at the end of the file.
bool ReadLineFields(UdrFile& file, ListEntry& fields, LineSpan* span = nullptr);
// Moves past the header: empty lines, lines that begin with '#', and empty lines again.
void SkipHeader(UdrFile& file);
// Whether the header would take in some of the line if that came right after it.
bool BeginsLikeHeader(Text line);

Text WithoutTrailingBlanks(Text text);
// Whether a line that begins with the word reads back as an entry for it.
bool CanBeStored(Text word);

// Empty for WordType::kUnknown.
std::u16string TagFor(WordType type);
// WordType::kOther unless the tag names another.
WordType TypeOfTag(Text tag);
// Common nouns, adjectives and verbs are kept in small letters.
std::u16string AsStored(Text word, WordType type);

// Lines of the older form are Windows-1252: a type digit, the word in the lexicon notation, and marks after
// it. Returns whether the line is one. Each of the parts returns whether it met a mark.
bool DecodeLegacyEntry(std::string_view line, std::string& word, WordType& type);
bool DecodeLegacyWord(std::string& text);
bool DecodeLegacySuffix(std::string& word);

}  // namespace speller
