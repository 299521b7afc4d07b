// The lines of a list's file that is held under its lock, as a read of the list sees them: after the
// header, each line gives an entry, whose word is decoded from the older form where it has one.

#pragma once

#include "platform/file.h"
#include "speller/dictionary_text.h"

namespace speller {

ByteSource SourceOf(const platform::LockedFile& locked);

// At its first entry.
UdrFile OpenUdrFile(const platform::LockedFile& locked);

// Reads the next line as an entry of the slot; the word is empty for a line that is no entry. Returns false
// at the end of the file.
bool ReadEntry(UdrFile& file, const LexiconSlot& slot, ListEntry& entry, LineSpan* span = nullptr);

// Copies the bytes of the span, a piece at a time.
bool CopyBytes(const platform::LockedFile& from, LineSpan span, const platform::ByteWriter& write);

// Puts in `text` what a line written at `end` needs first, so that it does not join one that ends there
// without its line end. A second CR would make the first a part of the word.
bool EndLineBefore(const platform::LockedFile& locked, std::uint64_t end, UdrText& text);

// What a read of the file would do with a word.
enum class Reach {
  kWithin,   // It would read a line added at the end.
  kHasWord,  // It finds the word already.
  kFull,     // It takes SPELLER_MAX_ENTRIES words without reaching the end: a line added there goes unread.
};
// Holds no more than a read does, and reads nothing of a file too small to hold that many words.
Reach ReachOfRead(const LexiconSlot& slot, const platform::LockedFile& locked, std::uint64_t size, Text word);

}  // namespace speller
