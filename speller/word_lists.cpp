/*
 * Carries out requests to add, delete, clear, count and export the entries of word lists. A handle
 * is resolved to a locked slot, and then the paths part: a built-in list of the session is changed
 * without a file, while another list must be writable and have its file held first. Waiting for
 * that file and showing the add-word dialog both let other calls run, so the session and the
 * handle are checked again afterwards. Where several errors apply, the order of the checks decides
 * which one the host sees.
 */
#include "speller/word_lists.h"

#include "speller/add_word_dialog.h"
#include "speller/dictionary_file.h"
#include "speller/dictionary_text.h"
#include "speller/host_memory.h"

namespace speller {
namespace {

constexpr std::size_t kLongestWordToDelete = 256;

// Null for a main lexicon, whichever session's it is.
Locked<LexiconSlot> FindWordList(LexiconHandle handle) {
  Locked<LexiconSlot> slot = LockHandle<LexiconSlot>(handle);
  // A main lexicon is thus answered like a bad handle: callers that test the slot return
  // SPELLER_ERR_INVALID_LEXICON.
  if (slot && slot->kind == LexiconKind::kMain) UnlockHandle(slot);
  return slot;
}

// Another session's built-in list has no file that could be written.
SpellerError CheckWritable(const LexiconSlot& slot) {
  const platform::Access access = GetLexiconAccess(slot);
  if (access == platform::Access::none) return SPELLER_ERR_FILE_ACCESS;
  return access == platform::Access::read ? SPELLER_ERR_READ_ONLY : SPELLER_OK;
}

// Changes `word` in place. The hyphens go before the tests, so a word of nothing but optional
// hyphens counts as empty, and hyphens do not count towards kLongestWord.
SpellerError PrepareChangeOfFile(const LexiconSlot& slot, std::u16string& word) {
  if (const SpellerError error = CheckWritable(slot)) return error;
  StripWordHyphens(word);
  if (word.empty()) return SPELLER_ERR_EMPTY_WORD;
  return word.size() > kLongestWord ? SPELLER_ERR_WORD_TOO_LONG : SPELLER_OK;
}

// Holds the list's file for a change. When somebody else holds it, the wait gives the turn back, and the
// calls that ran meanwhile may have ended the session or closed the list.
SpellerError HoldForChange(const SpellerSession& session, LexiconHandle handle, const LexiconSlot& slot,
                           std::optional<platform::LockedFile>& file) {
  HeldUdrFile held = HoldUdrFile(slot.path, platform::LockedFile::Mode::change);
  if (held.turn_lost) return SPELLER_ERR_MUTEX;
  // This comes before the test of the file, so that an ended session or a closed list is reported
  // as such even when the file could not be had.
  if (held.turn_given_back) {
    if (const SpellerError error = CheckSession(session.id, &session)) return error;
    // Comparing addresses catches a handle that no longer resolves as well as one that now leads
    // to another slot.
    if (LockHandle<LexiconSlot>(handle).get() != &slot) return SPELLER_ERR_INVALID_LEXICON;
  }
  if (!held.file) return SPELLER_ERR_FILE_ACCESS;
  file.emplace(std::move(*held.file));
  return SPELLER_OK;
}

SpellerError AddToFile(const SpellerSession& session, LexiconHandle handle, LexiconSlot& slot, Text word,
                       WordType type) {
  // A word that the list has already changes nothing, and waits for nobody.
  if (FindListEntry(slot, AsStored(WithoutTrailingBlanks(word), type), Match::kWholeWord)) return SPELLER_OK;
  std::optional<platform::LockedFile> file;
  if (const SpellerError error = HoldForChange(session, handle, slot, file)) return error;
  return AddUdrWord(slot, *file, word, type);
}

// A duplicate counts as success, since the list already holds what was asked for. Other errors
// pass through.
SpellerError InsertWord(LexiconSlot& slot, std::u16string word) {
  const SpellerError result = InsertListEntry(slot, {std::move(word)});
  if (result == kDuplicateEntry) return SPELLER_OK;
  return result;
}

SpellerError AskForTypeAndAdd(SpellerSession& session, LexiconHandle handle, LexiconSlot& slot, Text word) {
  AddWordRecord record{.word = word, .type_index = HasOnlyPlainLetters(word) ? 0 : kOtherTypeIndex};
  if (!ShowAddWordDialog(record)) return SPELLER_ERR_NO_DIALOG;
  // Cancelling is an answer and no error, though nothing is added. It has to be handled before
  // type_index serves as an index into kTypeChoices.
  if (record.type_index == kCancelledIndex) return SPELLER_OK;
  // The dialog runs a message loop, so the host may have closed the lexicon or ended the session in the
  // meantime.
  if (const SpellerError error = CheckSession(session.id, &session)) return error;
  if (IsInvalidLexiconSlot(handle)) return SPELLER_ERR_INVALID_LEXICON;
  return AddToFile(session, handle, slot, word, kTypeChoices[record.type_index].type);
}

}  // namespace

// A list number out of range gives kNoHandle instead of reading past the array.
LexiconHandle BuiltinUdr(const SpellerSession& session, std::uint32_t list) {
  return list < session.built_in_lists.size() ? session.built_in_lists[list] : kNoHandle;
}

SpellerError AddUdr(SpellerSession& session, LexiconHandle handle, const char16_t* host_word) {
  // The mark lives until the function returns, and so covers the dialog too, whose message loop
  // can let the host call in again.
  const BusyMark busy(session);
  if (const SpellerError error = busy.answer()) return error;
  std::u16string word = ReadHostString(host_word, kLongestWordRead);
  if (word.empty()) return SPELLER_ERR_EMPTY_WORD;
  // This limit applies to the word as read. For a list with a file, PrepareChangeOfFile applies
  // kLongestWord once the hyphens are gone.
  if (word.size() > kLongestWordRead) return SPELLER_ERR_WORD_TOO_LONG;
  const Locked<LexiconSlot> slot = FindWordList(handle);
  if (!slot) return SPELLER_ERR_INVALID_LEXICON;

  if (session.IsBuiltInList(handle)) {
    // Of the built-in lists only this one takes single words; the change lists take pairs through
    // AddChangeUdr.
    if (handle != session.built_in_lists[SPELLER_LIST_IGNORE_ALWAYS]) return SPELLER_ERR_WRONG_LIST;
    StripWordHyphens(word);
    if (word.empty()) return SPELLER_ERR_EMPTY_WORD;
    return InsertWord(*slot, std::move(word));
  }
  if (const SpellerError error = PrepareChangeOfFile(*slot, word)) return error;
  if (!CanBeStored(word)) return SPELLER_ERR_INVALID_ENTRY;
  // An exclusion list needs no type from the user, so no dialog appears.
  if (slot->kind == LexiconKind::kExclusionList)
    return AddToFile(session, handle, *slot, word, WordType::kUnknown);
  return AskForTypeAndAdd(session, handle, *slot, word);
}

// Stores the word, the separator and the replacement as one entry, and kLongestWord limits all
// three together. In the change-always list the word is the key, so an old entry is deleted
// whatever its replacement was; for the change-once list nothing is deleted here.
SpellerError AddChangeUdr(SpellerSession& session, std::uint32_t list, const char16_t* host_word,
                          const char16_t* host_replacement) {
  const std::u16string word = ReadHostString(host_word, kLongestWord);
  const std::u16string replacement = ReadHostString(host_replacement, kLongestWord);
  if (word.empty() || replacement.empty()) return SPELLER_ERR_INVALID_ENTRY;
  std::u16string entry = word + std::u16string(kChangeSeparator) + replacement;
  if (entry.size() > kLongestWord) return SPELLER_ERR_WORD_TOO_LONG;
  // Has to come before `list` is used as an index.
  if (list != SPELLER_LIST_CHANGE_ONCE && list != SPELLER_LIST_CHANGE_ALWAYS) return SPELLER_ERR_NO_SUCH_LIST;

  const Locked<LexiconSlot> slot = FindWordList(session.built_in_lists[list]);
  // An insertion that follows a deletion has room, so the old entry is never lost for nothing.
  if (list == SPELLER_LIST_CHANGE_ALWAYS) DeleteListEntry(*slot, word, Match::kKey);
  return InsertWord(*slot, std::move(entry));
}

SpellerError DelUdr(SpellerSession& session, LexiconHandle handle, const char16_t* host_word) {
  if (host_word && handle == kNoHandle) return SPELLER_ERR_INVALID_LEXICON;
  std::u16string word = ReadHostString(host_word, kLongestWordToDelete);
  if (word.empty()) return SPELLER_ERR_EMPTY_WORD;
  if (word.size() > kLongestWordToDelete) return SPELLER_ERR_WORD_TOO_LONG;
  // The order of the two limits decides the error: 257 units are too long whatever
  // kLongestWordRead is, and only a word of at most 256 can get this far.
  if (word.size() > kLongestWordRead) return SPELLER_ERR_BAD_ARGUMENT;
  const Locked<LexiconSlot> slot = FindWordList(handle);
  if (!slot) return SPELLER_ERR_INVALID_LEXICON;

  if (session.IsBuiltInList(handle)) {
    // Null stands for the missing file. The result is dropped, so deleting from a built-in list
    // succeeds even if the word was not there.
    DeleteUdrWord(*slot, nullptr, word);
    return SPELLER_OK;
  }
  if (const SpellerError error = PrepareChangeOfFile(*slot, word)) return error;
  std::optional<platform::LockedFile> file;
  if (const SpellerError error = HoldForChange(session, handle, *slot, file)) return error;
  return DeleteUdrWord(*slot, &*file, word);
}

SpellerError ClearUdr(SpellerSession& session, LexiconHandle handle) {
  const Locked<LexiconSlot> slot = FindWordList(handle);
  if (!slot) return SPELLER_ERR_INVALID_LEXICON;
  if (session.IsBuiltInList(handle)) return ClearUdrSlot(*slot, nullptr);
  if (const SpellerError error = CheckWritable(*slot)) return error;
  std::optional<platform::LockedFile> file;
  const SpellerError held = HoldForChange(session, handle, *slot, file);
  // Only the failure to get the file is renamed. A lost turn, an ended session or a closed list
  // keeps its own code.
  if (held == SPELLER_ERR_FILE_ACCESS) return SPELLER_ERR_CANNOT_CLEAR;
  if (held != SPELLER_OK) return held;
  return ClearUdrSlot(*slot, &*file);
}

SpellerError GetSizeUdr(LexiconHandle handle, std::uint32_t* count) {
  // Written before the handle is judged, so `count` receives a value even when the call returns an
  // error.
  WriteToHost(count, static_cast<std::uint32_t>(GetSlotEntryCount(handle)));
  return FindWordList(handle) ? SPELLER_OK : SPELLER_ERR_INVALID_LEXICON;
}

SpellerError GetListUdr(SpellerSession& session, LexiconHandle handle, std::uint32_t start,
                        CheckStatusRecord* host_record) {
  CheckStatusRecord record = ReadFromHost(host_record);
  if (handle == kNoHandle) return SPELLER_ERR_INVALID_LEXICON;
  // The zeroed counts reach the host before the slot and the buffer are tested, so those failures
  // leave no stale counts behind. With kNoHandle the record stays as it was.
  record.item_count = record.buffer_used = 0;
  WriteToHost(host_record, record);
  const Locked<LexiconSlot> slot = FindWordList(handle);
  if (!slot) return SPELLER_ERR_INVALID_LEXICON;
  if (!record.buffer || record.buffer_available == 0) return SPELLER_ERR_BAD_ARGUMENT;

  StringList list;
  const Match match = session.IsBuiltInList(handle) ? Match::kKey : Match::kWholeWord;
  // The outcome of the export goes into the record only. The function returns SPELLER_OK
  // regardless, so a caller has to look at `status` as well.
  record.status = ExportWordList(*slot, start, record.buffer_available, match, list);
  record.item_count = list.count;
  record.buffer_used = static_cast<std::uint32_t>(list.units.size());
  WriteToHost(record.buffer, list.units);
  WriteToHost(host_record, record);
  return SPELLER_OK;
}

bool StripWordHyphens(std::u16string& word) { return std::erase_if(word, IsOptionalHyphen) > 0; }

}  // namespace speller
