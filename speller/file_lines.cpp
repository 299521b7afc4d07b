#include "speller/file_lines.h"

#include <set>

#include "platform/encoding.h"

namespace speller {
namespace {

using platform::LockedFile;

// What a copy from one file to another holds at a time.
constexpr std::size_t kCopyPieceSize = 64 * 1024;
// The shortest entry is one character and its line end, LF.
constexpr std::uint64_t kLeastBytesOfFullFile = 2 * SPELLER_MAX_ENTRIES;

}  // namespace

ByteSource SourceOf(const LockedFile& locked) {
  return [&locked](std::uint64_t offset, std::span<char> into) { return locked.read(offset, into); };
}

UdrFile OpenUdrFile(const LockedFile& locked) {
  UdrFile file(SourceOf(locked));
  SkipHeader(file);
  return file;
}

bool ReadEntry(UdrFile& file, const LexiconSlot& slot, ListEntry& entry, LineSpan* span) {
  // Empty lines may be most of a file.
  file.SkipWholeEmptyLines();
  if (!ReadLineFields(file, entry, span)) return false;
  if (entry.word.empty()) return true;
  if (entry.tag.empty() && slot.kind == LexiconKind::kUserDictionary) {
    const auto [line, exact] = platform::to_windows_1252(entry.word);
    std::string word;
    if (WordType type = WordType::kUnknown; exact && DecodeLegacyEntry(line, word, type)) {
      entry.word = WithoutTrailingBlanks(platform::from_windows_1252(word));
      entry.tag = TagFor(type);
    }
  }
  entry.word = AsStored(entry.word, TypeOfTag(entry.tag));
  return true;
}

bool CopyBytes(const LockedFile& from, LineSpan span, const platform::ByteWriter& write) {
  std::string piece(AtMost(kCopyPieceSize, span.end - span.start), '\0');
  for (std::uint64_t offset = span.start; offset < span.end;) {
    const std::size_t wanted = AtMost(piece.size(), span.end - offset);
    if (from.read(offset, std::span(piece).first(wanted)) != wanted ||
        !write(std::string_view(piece).substr(0, wanted))) {
      return false;
    }
    offset += wanted;
  }
  return true;
}

bool EndLineBefore(const LockedFile& locked, std::uint64_t end, UdrText& text) {
  const std::size_t unit = text.utf16 ? sizeof(char16_t) : 1;
  if (end <= (text.utf16 ? kByteOrderMark.size() : 0)) return true;
  char bytes[sizeof(char16_t)];
  if (locked.read(end - unit, std::span(bytes, unit)) != unit) return false;
  const char16_t last = DecodeUdrUnit({bytes, unit});
  if (last != u'\n') WriteUdrText(text, last == u'\r' ? kLineEnd.substr(1) : kLineEnd);
  return true;
}

// A read takes the first SPELLER_MAX_ENTRIES words of a file and ignores the rest, so a line added after
// them would be saved and never seen again. A file holds that many when other lines were left past those of
// the list's words, or another process added its own.
Reach ReachOfRead(const LexiconSlot& slot, const LockedFile& locked, std::uint64_t size, Text word) {
  if (size < kLeastBytesOfFullFile) return Reach::kWithin;
  const auto before = [](const std::u16string& a, const std::u16string& b) { return CompareWords(a, b) < 0; };
  std::set<std::u16string, decltype(before)> taken(before);
  UdrFile file = OpenUdrFile(locked);
  for (ListEntry entry; taken.size() < SPELLER_MAX_ENTRIES && ReadEntry(file, slot, entry);) {
    if (entry.word.empty()) continue;
    if (CompareWords(entry.word, word) == 0) return Reach::kHasWord;
    taken.insert(std::move(entry.word));
  }
  return taken.size() < SPELLER_MAX_ENTRIES ? Reach::kWithin : Reach::kFull;
}

}  // namespace speller
