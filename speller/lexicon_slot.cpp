/*
 * Keeps a slot's entries sorted by CompareWords, and adds words to the engine's user lexicon or
 * removes them from it. Lookups, insertions and deletions all find their place by the same binary
 * search, so an entry put in out of order would break each of them. The list and the user lexicon
 * are changed by separate calls, and neither kind makes the other: a caller that wants them in
 * step makes both.
 */
#include "speller/lexicon_slot.h"

#include <algorithm>

#include "engine/notation.h"
#include "platform/encoding.h"
#include "speller/dictionary_text.h"

namespace speller {
namespace {

auto FirstNotBefore(const LexiconSlot& slot, Text word) {
  return std::ranges::partition_point(
      slot.entries, [&](const ListEntry& entry) { return CompareWords(entry.word, word) < 0; });
}

// A word of plain letters as the engine takes it, without using the heap.
class EngineWord {
 public:
  // A plain letter takes one byte in Windows-1252, so the units that are kept fit the buffer. A
  // longer word is cut to kLongestWord + 1, still one more than a word may have.
  explicit EngineWord(Text word) : length_(std::min(word.size(), sizeof bytes_)) {
    platform::to_windows_1252(word.substr(0, length_), bytes_);
  }

  std::string_view view() const { return {bytes_, length_}; }

 private:
  char bytes_[kLongestWord + 1];
  std::size_t length_;
};

}  // namespace

std::size_t GetSlotEntryCount(LexiconHandle handle) {
  const Locked<LexiconSlot> slot = LockHandle<LexiconSlot>(handle);
  return slot ? slot->entries.size() : 0;
}

Text KeyOf(const ListEntry& entry, Match match) {
  return Text(entry.word)
      .substr(0, match == Match::kKey ? SpanUntilAny(entry.word, kChangeSeparator) : kUnlimited);
}

Text ReplacementOf(const ListEntry& entry) {
  // In "ab", blank, tab, "cd", the key has 2 units and the separator 2, so the replacement starts
  // at 4. For "ab" alone the minimum gives 2 and an empty result, where substr(4) would throw.
  return Text(entry.word).substr(std::min(KeyOf(entry).size() + kChangeSeparator.size(), entry.word.size()));
}

const ListEntry* FindListEntry(const LexiconSlot& slot, Text word, Match match) {
  // An entry with this key begins with the word, and all that do stand together.
  for (auto entry = FirstNotBefore(slot, word); entry != slot.entries.end(); ++entry) {
    if (CompareWords(KeyOf(*entry, match), word) == 0) return &*entry;
    // For the key "ab", an entry "abc" is no match but lets the search go on, while "b" ends it. A
    // whole word can only be the first candidate.
    if (match == Match::kWholeWord || CompareWideN(entry->word, word, word.size(), Case::kBlind) != 0) break;
  }
  return nullptr;
}

SpellerError InsertListEntry(LexiconSlot& slot, ListEntry entry) {
  if (entry.word.size() > kLongestWord || entry.tag.size() > kLongestTag ||
      entry.line.size() > kLongestLine) {
    return SPELLER_ERR_ENTRY_TOO_LONG;
  }
  // Checked before the search, so a full list answers this even for a word it holds.
  if (slot.entries.size() >= SPELLER_MAX_ENTRIES) return SPELLER_ERR_LIST_FULL;
  if (FindListEntry(slot, entry.word, Match::kWholeWord)) return kDuplicateEntry;
  try {
    // The search reads the entry's word, so it has to come before the move.
    const auto place = FirstNotBefore(slot, entry.word);
    slot.entries.insert(place, std::move(entry));
    return SPELLER_OK;
  } catch (const std::bad_alloc&) {
    return SPELLER_ERR_LIST_FULL;
  }
}

SpellerError DeleteListEntry(LexiconSlot& slot, Text word, Match match) {
  if (word.size() > kLongestWord) return SPELLER_ERR_ENTRY_TOO_LONG;
  if (const ListEntry* entry = FindListEntry(slot, word, match)) {
    // Later entries move down, so pointers had from FindListEntry before this are no longer good.
    slot.entries.erase(slot.entries.begin() + (entry - slot.entries.data()));
  }
  return SPELLER_OK;
}

void ClearSlotEntries(LexiconSlot& slot) { slot.entries.clear(); }

bool HasOnlyPlainLetters(Text word) {
  return std::ranges::all_of(word, [](char16_t c) { return c <= u'\x7F' || c == u'ñ' || c == u'Ñ'; });
}

SpellerError AddToUserLexicon(LexiconSlot& slot, Text word, WordType type) {
  if (slot.kind == LexiconKind::kExclusionList) return SPELLER_ERR_BAD_ARGUMENT;
  if (!HasOnlyPlainLetters(word)) return SPELLER_OK;
  if (!slot.user_lexicon) return SPELLER_ERR_NO_NETWORKS;
  const WordType known_type = type == WordType::kUnknown ? WordType::kOther : type;
  const KeyChange change = AddUserWord(slot.user_lexicon.get(), EngineWord(word).view(), known_type, true);
  if (change == KeyChange::kFailed) throw std::bad_alloc();
  return change == KeyChange::kChanged ? SPELLER_OK : SPELLER_ERR_FILE_ACCESS;
}

SpellerError RemoveFromUserLexicon(LexiconSlot& slot, Text word, WordType type) {
  if (word.size() > kLongestWord) return SPELLER_ERR_ENTRY_TOO_LONG;
  if (!HasOnlyPlainLetters(word)) return SPELLER_OK;
  // A known type gives a single pass; kUnknown runs from its own code up to that of kOther, under
  // which AddToUserLexicon files words of unknown type, and stops at the first removal.
  const WordType last = type == WordType::kUnknown ? WordType::kOther : type;
  for (int code = static_cast<int>(type); code <= static_cast<int>(last); ++code) {
    if (RemoveUserWord(slot.user_lexicon.get(), EngineWord(word).view(), WordType{code}, true) ==
        KeyChange::kChanged)
      break;
  }
  return SPELLER_OK;
}

bool SharesEngineKey(const LexiconSlot& slot, const ListEntry& entry) {
  const auto key_of = [](const ListEntry& of) {
    std::string key(NotationSize(of.word.size()), '\0');
    const bool mark_final_r = TypeOfTag(of.tag) != WordType::kOther;
    return std::string(ToLexiconNotation(key, platform::to_windows_1252(of.word).bytes, mark_final_r));
  };
  const std::string key = key_of(entry);
  // The entry is told from the others by its address, so it must be the list's own element: a copy
  // would find its original and always share a key. Words that are not plain are passed over, as
  // AddToUserLexicon never gives them to the engine.
  return std::ranges::any_of(slot.entries, [&](const ListEntry& other) {
    return &other != &entry && TypeOfTag(other.tag) == TypeOfTag(entry.tag) &&
           HasOnlyPlainLetters(other.word) && key_of(other) == key;
  });
}

SpellerStatus ExportWordList(const LexiconSlot& slot, std::size_t start, std::size_t size, Match match,
                             StringList& list) {
  const auto add = [&](Text text) {
    // An empty string would read as the end of the list, so it is left out and not counted.
    if (text.empty()) return true;
    // With its own terminator and the list's.
    if (list.units.size() + text.size() + 2 > size) return false;
    // With a size of 8, "abc" needs 3 + 2 and leaves 4 units; "de" then needs 4 + 2 + 2, which
    // just fits.
    list.units.append(text).push_back(u'\0');
    ++list.count;
    return true;
  };
  list = {};
  bool complete = true;
  for (std::size_t i = start; complete && i < slot.entries.size(); ++i) {
    complete =
        add(KeyOf(slot.entries[i], match)) && (match != Match::kKey || add(ReplacementOf(slot.entries[i])));
  }
  list.units.push_back(u'\0');
  return complete ? SPELLER_STATUS_NO_ERRORS : SPELLER_STATUS_BUFFER_TOO_SMALL;
}

}  // namespace speller
