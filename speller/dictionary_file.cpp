#include "speller/dictionary_file.h"

#include <algorithm>
#include <set>
#include <span>

#include "platform/encoding.h"
#include "platform/scope_exit.h"
#include "speller/call_wait.h"
#include "speller/dictionary_text.h"
#include "speller/library_state.h"

namespace speller {
namespace {

using platform::LockedFile;

// Others hold the lock for one change of a small file; this is many of those, and far less than the mutex.
constexpr std::chrono::seconds kLongestChangeWait{10};
// Whoever holds a list for longer may be keeping it from us: a read takes it as it stands then.
constexpr std::chrono::seconds kLongestReadWait{1};
// On Windows a replace waits for other programs to close the old file.
constexpr std::chrono::seconds kLongestReplaceWait{5};
// What a copy from one file to another holds at a time.
constexpr std::size_t kCopyPieceSize = 64 * 1024;

// Its wait is the call's too. On POSIX a replace waits for nobody, and what it counts is its work.
bool Replace(LockedFile& locked, const std::function<bool(const platform::ByteWriter&)>& produce) {
  const CallWait wait(kLongestReplaceWait);
  return locked.replace(produce, wait.limit());
}

ByteSource SourceOf(const LockedFile& locked) {
  return [&locked](std::uint64_t offset, std::span<char> into) { return locked.read(offset, into); };
}

// At its first entry.
UdrFile OpenUdrFile(const LockedFile& locked) {
  UdrFile file(SourceOf(locked));
  SkipHeader(file);
  return file;
}

// The word is empty for a line that is no entry.
bool ReadEntry(UdrFile& file, const LexiconSlot& slot, ListEntry& entry, LineSpan* span = nullptr) {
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

// So that a line written at `end` does not join one that ends there without its line end. A second CR would
// make the first a part of the word.
bool EndLineBefore(const LockedFile& locked, std::uint64_t end, UdrText& text) {
  const std::size_t unit = text.utf16 ? sizeof(char16_t) : 1;
  if (end <= (text.utf16 ? kByteOrderMark.size() : 0)) return true;
  char bytes[sizeof(char16_t)];
  if (locked.read(end - unit, std::span(bytes, unit)) != unit) return false;
  const char16_t last = DecodeUdrUnit({bytes, unit});
  if (last != u'\n') WriteUdrText(text, last == u'\r' ? kLineEnd.substr(1) : kLineEnd);
  return true;
}

// Words that differ only in their dots have one key between them.
bool SharesKey(const LexiconSlot& slot, const ListEntry& entry) {
  const auto key_of = [](const ListEntry& of) {
    std::string key(NotationSize(of.word.size()), '\0');
    const bool mark_final_r = TypeOfTag(of.tag) != WordType::kOther;
    return std::string(ToLexiconNotation(key, platform::to_windows_1252(of.word).bytes, mark_final_r));
  };
  const std::string key = key_of(entry);
  return std::ranges::any_of(slot.entries, [&](const ListEntry& other) {
    return &other != &entry && TypeOfTag(other.tag) == TypeOfTag(entry.tag) &&
           HasOnlyPlainLetters(other.word) && key_of(other) == key;
  });
}

// A rewrite keeps every line but those of the word it drops, and puts the first line of each word that the
// list knows in the list's order, then the others as they stood. It reads the file twice, so that it holds
// no more than a line for each word of the list, and copies the others byte by byte. Without a word only the
// header stays; an empty word drops no line. Blank lines go, and so does whatever lies past the bound, which
// no read sees.
class Rewrite {
 public:
  Rewrite(const LexiconSlot& slot, const LockedFile& locked, std::optional<Text> without_word)
      : slot_(slot), locked_(locked), without_word_(without_word), known_lines_(slot.entries.size()) {
    gathered_.reserve(kCopyPieceSize);
  }

  // An added line follows the lines of the list's words. The others then follow only as far as the bound: a
  // line that ended past it would be one that no read sees.
  bool Write(const platform::ByteWriter& write, std::optional<Text> added_line = std::nullopt) {
    gathered_.clear();
    written_ = 0;
    const platform::ByteWriter gather = [this, &write](std::string_view bytes) {
      return Gather(write, bytes);
    };
    return WriteLines(gather, added_line) && (gathered_.empty() || write(gathered_));
  }

 private:
  bool WriteLines(const platform::ByteWriter& write, std::optional<Text> added_line) {
    UdrFile file = OpenUdrFile(locked_);
    const std::uint64_t header_end = file.offset();
    const bool first_other_begins_like_header = FindKnownLines(file);
    if (file.failed() || !CopyBytes(locked_, {0, header_end}, write)) return false;

    const bool has_known =
        std::ranges::any_of(known_lines_, [](const auto& line) { return line.has_value(); });
    UdrText text{.utf16 = file.utf16(), .at_start = header_end == 0, .bytes = {}};
    // A line with only a blank is no entry, but ends the header.
    if (!has_known && !added_line && first_other_begins_like_header) WriteUdrLine(text, u" ");
    for (const std::optional<LineSpan>& line : known_lines_) {
      if (line && !WriteLine(*line, text, write)) return false;
    }
    if (added_line) {
      if (!has_known && !EndLineBefore(locked_, header_end, text)) return false;
      if (WriteUdrLine(text, *added_line) != SPELLER_OK || !Fits(text, 0, file.bound())) return false;
      text.at_start = false;
    }
    const std::size_t line_end_size = kLineEnd.size() * (text.utf16 ? sizeof(char16_t) : 1);
    UdrFile again = OpenUdrFile(locked_);
    const bool copied =
        ForEachLine(again, [&](const LineSpan& span, const ListEntry&, std::optional<LineSpan>* known) {
          if (known && (*known)->start == span.start) return true;
          const bool fits = !added_line || Fits(text, span.end - span.start + line_end_size, file.bound());
          return !fits || WriteLine(span, text, write);
        });
    return copied && !again.failed() && write(text.bytes);
  }

  // Notes where the first line of each word that the list knows stands. Returns whether the first of the
  // other lines would be taken into the header if it came right after it.
  bool FindKnownLines(UdrFile& file) {
    bool first_other_begins_like_header = false;
    bool has_other = false;
    ForEachLine(file, [&](const LineSpan& span, const ListEntry& entry, std::optional<LineSpan>* known) {
      if (known && !*known) {
        *known = span;
      } else if (!std::exchange(has_other, true)) {
        first_other_begins_like_header = BeginsLikeHeader(entry.line);
      }
      return true;
    });
    return first_other_begins_like_header;
  }

  // Calls `visit` with each line that stays, and where the first line of its word goes when the list knows
  // it; stops when `visit` returns false.
  template <class Visit>
  bool ForEachLine(UdrFile& file, Visit visit) {
    LineSpan span;
    for (ListEntry entry; without_word_ && ReadEntry(file, slot_, entry, &span);) {
      if (entry.line.empty() || (!entry.word.empty() && CompareWords(entry.word, *without_word_) == 0))
        continue;
      const ListEntry* known = FindListEntry(slot_, entry.word, Match::kWholeWord);
      const bool movable = known && !BeginsLikeHeader(entry.line);
      if (!visit(span, entry, movable ? &known_lines_[known - slot_.entries.data()] : nullptr)) return false;
    }
    return true;
  }

  // The text in hand goes first, so that the line follows what came before it.
  bool WriteLine(const LineSpan& line, UdrText& text, const platform::ByteWriter& write) {
    if (text.at_start && !text.utf16) {
      // Copied to the very start, these two letters would pass for the mark.
      char start[kByteOrderMark.size()] = {};
      if (!locked_.read(line.start, std::span(start).first(AtMost(sizeof start, line.end - line.start))))
        return false;
      if (std::string_view(start, sizeof start) == kByteOrderMark) WriteUdrText(text, kLineEnd);
    }
    const bool written = write(text.bytes) && CopyBytes(locked_, line, write);
    text = {.utf16 = text.utf16, .at_start = false, .bytes = {}};
    return written && WriteUdrText(text, kLineEnd);
  }

  // Whether what has been written, the text in hand and as many bytes more end within the bound.
  bool Fits(const UdrText& text, std::uint64_t more, std::uint64_t bound) const {
    return written_ + text.bytes.size() + more <= bound;
  }

  // Many short lines go out in few writes.
  bool Gather(const platform::ByteWriter& write, std::string_view bytes) {
    written_ += bytes.size();
    if (gathered_.size() + bytes.size() <= gathered_.capacity()) {
      gathered_ += bytes;
      return true;
    }
    const bool sent = (gathered_.empty() || write(gathered_)) && write(bytes);
    gathered_.clear();
    return sent;
  }

  const LexiconSlot& slot_;
  const LockedFile& locked_;
  std::optional<Text> without_word_;
  std::vector<std::optional<LineSpan>> known_lines_;  // By their place in the list.
  std::string gathered_;  // Its room is taken beforehand, so that writing needs no memory.
  std::uint64_t written_ = 0;
};

// A read takes the first SPELLER_MAX_ENTRIES words of a file and ignores the rest, so a line added after
// them would be saved and never seen again. A file holds that many when other lines were left past those of
// the list's words, or another process added its own.
enum class Reach { kWithin, kHasWord, kFull };

// The shortest entry is one character and its line end, LF.
constexpr std::uint64_t kLeastBytesOfFullFile = 2 * SPELLER_MAX_ENTRIES;

// Whether a line at the end of the file would be among those that a read takes, or the file has the word
// there already. Holds no more than a read does.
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

// A file that was cut off, or written by hand, may end in half a unit or in the middle of a line. Half a unit
// is no character, and anything written after it would join it into one, at the end of the last word; so it
// goes, as a rewrite drops it too.
}  // namespace

UdrFault AppendUdrLine(const LexiconSlot& slot, LockedFile& locked, Text word, Text line) {
  const std::optional size = locked.size();
  if (!size) return UdrFault::kCannotWrite;
  switch (ReachOfRead(slot, locked, *size, word)) {
    case Reach::kWithin:
      break;
    case Reach::kHasWord:
      return UdrFault::kNone;
    case Reach::kFull:
      return UdrFault::kFileFull;
  }
  const UdrFile file(SourceOf(locked));
  const std::uint64_t kept = file.utf16() ? *size - *size % sizeof(char16_t) : *size;
  UdrText text{.utf16 = file.utf16(), .at_start = kept == 0, .bytes = {}};
  if (!EndLineBefore(locked, kept, text) || WriteUdrLine(text, line) != SPELLER_OK)
    return UdrFault::kCannotWrite;
  bool saved = false;
  if (kept + text.bytes.size() > file.bound()) {
    // At the end, the line would be a word that no read sees.
    Rewrite rewrite(slot, locked, Text());
    saved = Replace(locked, [&](const platform::ByteWriter& write) { return rewrite.Write(write, line); });
  } else if (kept == *size) {
    saved = locked.append(text.bytes);
  } else {
    saved = Replace(locked, [&](const platform::ByteWriter& write) {
      return CopyBytes(locked, {0, kept}, write) && write(text.bytes);
    });
  }
  return saved ? UdrFault::kNone : UdrFault::kCannotWrite;
}

platform::Access GetLexiconAccess(const LexiconSlot& slot) { return platform::file_access(slot.path); }

// The lock keeps a change that another process makes, under a mutex of its own or none, from falling between
// this one's read and its write, and a read from seeing half an append.
HeldUdrFile HoldUdrFile(Text path, LockedFile::Mode mode) {
  HeldUdrFile held;
  const auto take = [&](std::chrono::milliseconds limit, LockedFile::Outcome* outcome) {
    held.file.reset();
    if (std::optional opened = LockedFile::open(path, mode, limit, outcome))
      held.file.emplace(std::move(*opened));
  };
  LockedFile::Outcome outcome = LockedFile::Outcome::locked;
  take(std::chrono::milliseconds(0), &outcome);
  if (outcome != LockedFile::Outcome::busy) return held;
  const CallWait wait(mode == LockedFile::Mode::read ? kLongestReadWait : kLongestChangeWait);
  held.turn_given_back = true;
  held.turn_lost = !WaitWithoutTurn([&] { take(wait.limit(), nullptr); });
  if (held.turn_lost) held.file.reset();
  return held;
}

bool ReadUdrFile(LexiconSlot& slot, const LockedFile& locked) {
  UdrFile file = OpenUdrFile(locked);
  for (ListEntry entry; slot.entries.size() < SPELLER_MAX_ENTRIES && ReadEntry(file, slot, entry);) {
    if (entry.word.empty()) continue;
    const SpellerError result = InsertListEntry(slot, entry);
    if (result == kDuplicateEntry) continue;
    if (result != SPELLER_OK) return false;
    // That its key is there already is no reason to refuse the user all the other words.
    if (slot.user_lexicon) AddToUserLexicon(slot, entry.word, TypeOfTag(entry.tag));
  }
  return !file.failed();
}

UdrFault RewriteUdrFile(const LexiconSlot& slot, LockedFile& locked, std::optional<Text> without_word) {
  Rewrite rewrite(slot, locked, without_word);
  const bool written =
      Replace(locked, [&](const platform::ByteWriter& write) { return rewrite.Write(write); });
  return written ? UdrFault::kNone : UdrFault::kCannotWrite;
}

SpellerError AddUdrWord(LexiconSlot& slot, LockedFile& file, Text word, WordType type) {
  const std::u16string stored = AsStored(WithoutTrailingBlanks(word), type);
  const std::u16string line = stored + TagFor(type);
  const SpellerError inserted = InsertListEntry(slot, {stored, TagFor(type), line});
  if (inserted == kDuplicateEntry) return SPELLER_OK;
  if (inserted != SPELLER_OK) return inserted;
  platform::ScopeExit take_back_entry([&] { DeleteListEntry(slot, stored, Match::kWholeWord); });

  const bool has_key = type != WordType::kUnknown && slot.kind == LexiconKind::kUserDictionary;
  if (has_key) {
    if (const SpellerError error = AddToUserLexicon(slot, stored, type)) return error;
  }
  platform::ScopeExit take_back_key([&] {
    if (has_key) RemoveFromUserLexicon(slot, stored, type);
  });

  switch (AppendUdrLine(slot, file, stored, line)) {
    case UdrFault::kNone:
      break;
    case UdrFault::kCannotWrite:
      return SPELLER_ERR_INVALID_ENTRY;
    case UdrFault::kFileFull:
      return SPELLER_ERR_LIST_FULL;
  }
  take_back_key.dismiss();
  take_back_entry.dismiss();
  return SPELLER_OK;
}

SpellerError DeleteUdrWord(LexiconSlot& slot, LockedFile* file, Text word) {
  if (!file) return DeleteListEntry(slot, word, Match::kKey);
  word = WithoutTrailingBlanks(word);
  const ListEntry* entry = FindListEntry(slot, word, Match::kWholeWord);
  const bool key_goes = entry && !SharesKey(slot, *entry);
  if (RewriteUdrFile(slot, *file, word) != UdrFault::kNone) return SPELLER_ERR_FILE_ACCESS;
  if (key_goes) RemoveFromUserLexicon(slot, entry->word, TypeOfTag(entry->tag));
  return DeleteListEntry(slot, word, Match::kWholeWord);
}

SpellerError ClearUdrSlot(LexiconSlot& slot, LockedFile* file) {
  OwnedUserSpeller empty(slot.user_lexicon ? NewUserSpeller(nullptr) : nullptr);
  if (slot.kind == LexiconKind::kUserDictionary && !empty) return SPELLER_ERR_CANNOT_CLEAR;
  if (file && RewriteUdrFile(slot, *file, std::nullopt) != UdrFault::kNone) return SPELLER_ERR_CANNOT_CLEAR;
  slot.user_lexicon = std::move(empty);
  ClearSlotEntries(slot);
  return SPELLER_OK;
}

}  // namespace speller
