// What a lexicon handle names: a main lexicon, or a sorted list of words. A user dictionary also mirrors its
// words into a user lexicon of the engine, which is what accepts their declined forms.

#pragma once

#include <string>
#include <vector>

#include "engine/spellers.h"
#include "speller/bounded_strings.h"
#include "speller/handles.h"
#include "tzelko2/speller.h"

namespace speller {

enum class LexiconKind { kBuiltInList, kUserDictionary, kExclusionList, kMain };

struct ListEntry {
  std::u16string word;  // In a change list: the word, kChangeSeparator and the replacement.
  std::u16string tag;   // Gives the word's type; may be empty.
  std::u16string line;  // As it stands in the file.
};

inline constexpr Text kChangeSeparator = u" \t";
inline constexpr std::size_t kLongestWord = SPELLER_MAX_WORD_LENGTH;
// As much of a text as is taken for one word: one unit more than a word may have, so that a longer one shows.
inline constexpr std::size_t kLongestWordRead = kLongestWord + 1;
inline constexpr std::size_t kLongestTag = 1023;
inline constexpr std::size_t kLongestLine = 1090;

struct LexiconSlot {
  // What the engine checks with for this lexicon; null when there is nothing.
  const Speller* EngineObject() const {
    return kind == LexiconKind::kMain ? GetMainSpeller() : user_lexicon.get();
  }

  LexiconKind kind = LexiconKind::kBuiltInList;
  std::u16string path;
  SpellerId owner = kNoHandle;  // Of a main lexicon.
  OwnedUserSpeller user_lexicon;
  std::vector<ListEntry> entries;  // In the order of CompareWords, without duplicates.
};

inline bool IsInvalidLexiconSlot(LexiconHandle handle) { return !LockHandle<LexiconSlot>(handle); }
std::size_t GetSlotEntryCount(LexiconHandle handle);

inline int CompareWords(Text a, Text b) { return CompareWideN(a, b, kUnlimited, Case::kBlind); }

// An entry's key is its word up to the first blank or tab, and its replacement what follows the separator
// there.
enum class Match { kWholeWord, kKey };
Text KeyOf(const ListEntry& entry, Match match = Match::kKey);
Text ReplacementOf(const ListEntry& entry);

// The first entry that matches; null when there is none.
const ListEntry* FindListEntry(const LexiconSlot& slot, Text word, Match match);

// Not an answer for the host: the list holds the word already, and has not changed.
inline constexpr SpellerError kDuplicateEntry = 0xFFFFFFFF;
SpellerError InsertListEntry(LexiconSlot& slot, ListEntry entry);
// It is no failure that the word is not there. Needs no memory.
SpellerError DeleteListEntry(LexiconSlot& slot, Text word, Match match);
void ClearSlotEntries(LexiconSlot& slot);

// Whether the engine's notation can spell the word: ASCII, and n-tilde.
bool HasOnlyPlainLetters(Text word);

// Other words are left out of the engine, which is no failure. Answers SPELLER_ERR_FILE_ACCESS when the key
// is there already, and throws std::bad_alloc when it cannot be added.
SpellerError AddToUserLexicon(LexiconSlot& slot, Text word, WordType type);
// WordType::kUnknown tries each type in turn. Needs no memory.
SpellerError RemoveFromUserLexicon(LexiconSlot& slot, Text word, WordType type);
// Whether another entry of the list, of the same type, gives the engine the same key as this one: words that
// differ only in their dots have one key between them, which stays while either does.
bool SharesEngineKey(const LexiconSlot& slot, const ListEntry& entry);

// Terminated strings, and one more terminator.
struct StringList {
  std::u16string units;
  std::uint32_t count = 0;
};

// Lists the entries from `start` on in at most `size` units, which is not 0. By key, a replacement follows
// its key.
SpellerStatus ExportWordList(const LexiconSlot& slot, std::size_t start, std::size_t size, Match match,
                             StringList& list);

}  // namespace speller
