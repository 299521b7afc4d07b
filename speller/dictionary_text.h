// The characters and lines of a dictionary file (docs/file-formats.md). A file is UTF-16, little-endian, when
// it begins with the byte-order mark, and Windows-1252 otherwise.

#pragma once

#include <optional>
#include <string>

#include "speller/lexicon_slot.h"

namespace speller {

inline constexpr std::string_view kByteOrderMark = "\xFF\xFE";
inline constexpr Text kLineEnd = u"\r\n";

// A file's bytes in memory. It is read at the position and written at the end.
struct UdrFile {
  explicit UdrFile(std::string content);

  std::string bytes;
  std::size_t position;  // Starts after the mark.
};

bool IsUtf16File(const UdrFile& file);

// Nothing at the end.
std::optional<char16_t> ReadUdrChar(UdrFile& file);
void UnreadUdrChar(UdrFile& file);

// Both fail, and write nothing, when the file's encoding cannot hold the text.
bool WriteUdrText(UdrFile& file, Text text);
SpellerError WriteUdrLine(UdrFile& file, Text line);

// Reads the next line: the word is what stands before the first '|' and the tag the rest, both without
// trailing blanks. Returns false at the end of the file.
bool ReadLineFields(UdrFile& file, ListEntry& fields);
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
