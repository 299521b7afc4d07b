#include "speller/dictionary_file.h"

#include "platform/encoding.h"
#include "platform/scope_exit.h"
#include "speller/call_wait.h"
#include "speller/dictionary_text.h"
#include "speller/file_lines.h"
#include "speller/library_state.h"
#include "speller/list_rewrite.h"

namespace speller {
namespace {

using platform::LockedFile;

// Others hold the lock for one change of a small file; this is many of those, and far less than the mutex.
constexpr std::chrono::seconds kLongestChangeWait{10};
// Whoever holds a list for longer may be keeping it from us: a read takes it as it stands then.
constexpr std::chrono::seconds kLongestReadWait{1};
// On Windows a replace waits for other programs to close the old file.
constexpr std::chrono::seconds kLongestReplaceWait{5};

// Its wait is the call's too. On POSIX a replace waits for nobody, and what it counts is its work.
bool Replace(LockedFile& locked, const std::function<bool(const platform::ByteWriter&)>& produce) {
  const CallWait wait(kLongestReplaceWait);
  return locked.replace(produce, wait.limit());
}

// Both passes hold the file; the plan is made before the writes, which may be made twice, once in place.
bool Rewrite(const LexiconSlot& slot, LockedFile& locked, RewriteOf what) {
  const std::optional plan = PlanRewrite(slot, locked, what);
  if (!plan) return false;
  RewriteWriter writer(slot, locked, *plan);
  return Replace(locked, [&](const platform::ByteWriter& write) { return writer.Write(write); });
}

}  // namespace

// A file that was cut off, or written by hand, may end in half a unit or in the middle of a line. Half a unit
// is no character, and anything written after it would join it into one, at the end of the last word; so it
// goes, as a rewrite drops it too.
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
    saved = Rewrite(slot, locked, {.without_word = Text(), .added_line = line});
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
  return Rewrite(slot, locked, {.without_word = without_word}) ? UdrFault::kNone : UdrFault::kCannotWrite;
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
  const bool key_goes = entry && !SharesEngineKey(slot, *entry);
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
