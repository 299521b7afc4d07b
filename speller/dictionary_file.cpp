#include "speller/dictionary_file.h"

#include <map>

#include "platform/encoding.h"
#include "platform/scope_exit.h"
#include "speller/dictionary_text.h"

namespace speller {
namespace {

using platform::LockedFile;

// Others hold the lock for one change of a small file; this is many of those, and far less than the mutex.
constexpr std::chrono::seconds kLongestLockWait{10};

// The lock keeps a change that another process makes, under a mutex of its own or none, from falling between
// this one's read and its write, and a read from seeing half an append.
std::optional<LockedFile> LockUdrFile(const LexiconSlot& slot, LockedFile::Mode mode) {
  return LockedFile::open(slot.path, mode, kLongestLockWait);
}

// At its first entry.
std::optional<UdrFile> OpenUdrFile(const LockedFile& locked) {
  std::optional bytes = locked.read();
  if (!bytes) return std::nullopt;
  UdrFile file(std::move(*bytes));
  SkipHeader(file);
  return file;
}

// The word is empty for a line that is no entry.
bool ReadEntry(UdrFile& file, const LexiconSlot& slot, ListEntry& entry) {
  if (!ReadLineFields(file, entry)) return false;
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

// A file that was cut off, or written by hand, may end in half a unit or in the middle of a line. Half a unit
// is no character, and anything written after it would join it into one, at the end of the last word; so it
// goes, as a rewrite drops it too. Returns whether it did.
bool FinishLastLine(UdrFile& file) {
  const bool ends_in_half_unit = IsUtf16File(file) && file.bytes.size() % sizeof(char16_t) != 0;
  if (ends_in_half_unit) file.bytes.pop_back();
  if (file.bytes.empty() || file.bytes == kByteOrderMark) return ends_in_half_unit;
  file.position = file.bytes.size();
  UnreadUdrChar(file);
  const std::optional last = ReadUdrChar(file);
  // A second CR would make the first a part of the word.
  if (last != u'\n') WriteUdrText(file, last == u'\r' ? kLineEnd.substr(1) : kLineEnd);
  return ends_in_half_unit;
}

// `file` has the bytes read under the lock, whatever has been read of them since.
SpellerError AppendLine(LockedFile& locked, UdrFile file, Text line) {
  const std::size_t old_size = file.bytes.size();
  const bool shortened = FinishLastLine(file);
  if (const SpellerError error = WriteUdrLine(file, line)) return error;
  const bool saved =
      shortened ? locked.replace(file.bytes) : locked.append(std::string_view(file.bytes).substr(old_size));
  return saved ? SPELLER_OK : SPELLER_ERR_INVALID_ENTRY;
}

// Another process may have deleted a word that the list still has, and adding it must save it again.
SpellerError SaveIfMissing(const LexiconSlot& slot, const ListEntry& known) {
  std::optional locked = LockUdrFile(slot, LockedFile::Mode::change);
  std::optional file = locked ? OpenUdrFile(*locked) : std::nullopt;
  if (!file) return SPELLER_ERR_FILE_ACCESS;
  for (ListEntry entry; ReadEntry(*file, slot, entry);) {
    if (CompareWords(entry.word, known.word) == 0) return SPELLER_OK;
  }
  return AppendLine(*locked, std::move(*file), known.line);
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

}  // namespace

platform::Access GetLexiconAccess(const LexiconSlot& slot) { return platform::file_access(slot.path); }

bool ReadUdrFile(LexiconSlot& slot) {
  const std::optional locked = LockUdrFile(slot, LockedFile::Mode::read);
  std::optional file = locked ? OpenUdrFile(*locked) : std::nullopt;
  if (!file) return false;
  for (ListEntry entry; slot.entries.size() < SPELLER_MAX_ENTRIES && ReadEntry(*file, slot, entry);) {
    if (entry.word.empty()) continue;
    entry.line.resize(std::min(entry.line.size(), kLongestLine));
    const SpellerError result = InsertListEntry(slot, entry);
    if (result == kDuplicateEntry) continue;
    if (result != SPELLER_OK) return false;
    // That its key is there already is no reason to refuse the user all the other words.
    if (slot.user_lexicon) AddToUserLexicon(slot, entry.word, TypeOfTag(entry.tag));
  }
  return true;
}

SpellerError AppendUdrLine(const LexiconSlot& slot, Text line) {
  std::optional locked = LockUdrFile(slot, LockedFile::Mode::change);
  std::optional bytes = locked ? locked->read() : std::nullopt;
  if (!bytes) return SPELLER_ERR_FILE_ACCESS;
  return AppendLine(*locked, UdrFile(std::move(*bytes)), line);
}

bool RewriteUdrFile(const LexiconSlot& slot, std::optional<Text> without_word) {
  std::optional locked = LockUdrFile(slot, LockedFile::Mode::change);
  std::optional file = locked ? OpenUdrFile(*locked) : std::nullopt;
  if (!file) return false;
  UdrFile rewritten(file->bytes.substr(0, file->position));

  // Keyed by their place in the list; equal keys keep their order.
  std::multimap<std::size_t, std::u16string> lines;
  for (ListEntry entry; without_word && ReadEntry(*file, slot, entry);) {
    if (entry.line.empty() || (!entry.word.empty() && CompareWords(entry.word, *without_word) == 0)) continue;
    const ListEntry* known = FindListEntry(slot, entry.word, Match::kWholeWord);
    const bool movable = known && !BeginsLikeHeader(entry.line);
    lines.emplace(movable ? known - slot.entries.data() : kUnlimited, entry.line);
  }
  // A line with only a blank is no entry, but ends the header.
  if (!lines.empty() && BeginsLikeHeader(lines.begin()->second)) WriteUdrLine(rewritten, u" ");
  for (const auto& [place, line] : lines) {
    if (WriteUdrLine(rewritten, line) != SPELLER_OK) return false;
  }
  return locked->replace(rewritten.bytes);
}

SpellerError AddUdrWord(LexiconSlot& slot, Text word, WordType type) {
  const std::u16string stored = AsStored(WithoutTrailingBlanks(word), type);
  const std::u16string line = stored + TagFor(type);
  const SpellerError inserted = InsertListEntry(slot, {stored, TagFor(type), line});
  if (inserted == kDuplicateEntry)
    return SaveIfMissing(slot, *FindListEntry(slot, stored, Match::kWholeWord));
  if (inserted != SPELLER_OK) return inserted;
  platform::ScopeExit take_back_entry([&] { DeleteListEntry(slot, stored, Match::kWholeWord); });

  const bool has_key = type != WordType::kUnknown && slot.kind == LexiconKind::kUserDictionary;
  if (has_key) {
    if (const SpellerError error = AddToUserLexicon(slot, stored, type)) return error;
  }
  platform::ScopeExit take_back_key([&] {
    if (has_key) RemoveFromUserLexicon(slot, stored, type);
  });

  if (const SpellerError error = AppendUdrLine(slot, line)) return error;
  take_back_key.dismiss();
  take_back_entry.dismiss();
  return SPELLER_OK;
}

SpellerError DeleteUdrWord(LexiconSlot& slot, Text word) {
  if (slot.kind == LexiconKind::kBuiltInList) return DeleteListEntry(slot, word, Match::kKey);
  word = WithoutTrailingBlanks(word);
  const ListEntry* entry = FindListEntry(slot, word, Match::kWholeWord);
  const bool key_goes = entry && !SharesKey(slot, *entry);
  if (!RewriteUdrFile(slot, word)) return SPELLER_ERR_FILE_ACCESS;
  if (key_goes) RemoveFromUserLexicon(slot, entry->word, TypeOfTag(entry->tag));
  return DeleteListEntry(slot, word, Match::kWholeWord);
}

SpellerError ClearUdrSlot(LexiconSlot& slot) {
  OwnedUserSpeller empty(slot.user_lexicon ? NewUserSpeller(nullptr) : nullptr);
  if (slot.kind == LexiconKind::kUserDictionary && !empty) return SPELLER_ERR_CANNOT_CLEAR;
  if (slot.kind != LexiconKind::kBuiltInList && !RewriteUdrFile(slot, std::nullopt))
    return SPELLER_ERR_CANNOT_CLEAR;
  slot.user_lexicon = std::move(empty);
  ClearSlotEntries(slot);
  return SPELLER_OK;
}

}  // namespace speller
