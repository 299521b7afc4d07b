// Keeps a word list and its file in step, without ever losing a saved word.
//
// Other processes change the file too, so the file and not the list is the truth: each change reads it
// afresh under a lock on the file itself, and touches only the lines that it is about. What can fail comes
// first, and the list follows the file by steps that cannot, so after a failure of any kind the file, the
// list and the engine's keys are as they were.

#pragma once

#include "platform/file.h"
#include "speller/lexicon_slot.h"

namespace speller {

platform::Access GetLexiconAccess(const LexiconSlot& slot);

// A list's file, held for one read or one change. The lock is taken at once when it is free; when somebody
// else holds it, the wait for it is made without the turn (WaitWithoutTurn), and the caller must then find
// again what it works on.
struct HeldUdrFile {
  std::optional<platform::LockedFile> file;
  bool turn_given_back = false;
  bool turn_lost = false;  // The call has no turn any more.
};
// A read is given the file even when others hold it past its wait, as it stands then.
HeldUdrFile HoldUdrFile(Text path, platform::LockedFile::Mode mode);

// Fills an empty slot, and its engine object if it has one, with the first SPELLER_MAX_ENTRIES words of its
// file. Returns false when the file cannot be read or has a word that is too long.
bool ReadUdrFile(LexiconSlot& slot, const platform::LockedFile& locked);

// Why a change of a file did not go through. Each change answers it as its own.
enum class UdrFault {
  kNone,
  kCannotWrite,  // Whatever was written is taken back.
  kFileFull,     // A read would not see the word: the file holds as many as a read takes.
};

// Puts the word's line at the end of the file, or, where a read would not reach it there, after what a
// rewrite keeps. Changes nothing when a read finds the word already.
UdrFault AppendUdrLine(const LexiconSlot& slot, platform::LockedFile& locked, Text word, Text line);

// Replaces the file, in one step, by its header and its lines but those for a word: first the ones that the
// list knows, in its order, and then the others as they stood. Without a word only the header stays. Blank
// lines go, and so does what lies past the reach of a read.
UdrFault RewriteUdrFile(const LexiconSlot& slot, platform::LockedFile& locked,
                        std::optional<Text> without_word);

// The list, its engine object and its file together; the file is held for a change, and is null for the
// built-in lists, which have none and delete by key. A word is added without a tag for WordType::kUnknown,
// and must be one that CanBeStored.
SpellerError AddUdrWord(LexiconSlot& slot, platform::LockedFile& file, Text word, WordType type);
SpellerError DeleteUdrWord(LexiconSlot& slot, platform::LockedFile* file, Text word);
SpellerError ClearUdrSlot(LexiconSlot& slot, platform::LockedFile* file);

}  // namespace speller
