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

// Fills an empty slot, and its engine object if it has one, with the first SPELLER_MAX_ENTRIES words of its
// file. Returns false when the file cannot be read or has a word that is too long.
bool ReadUdrFile(LexiconSlot& slot);

// Puts the word's line at the end of the file, or, where a read would not reach it there, after what a
// rewrite keeps. Answers SPELLER_OK without a change when a read finds the word already, and
// SPELLER_ERR_LIST_FULL when the file holds as many words as a read takes without it.
SpellerError AppendUdrLine(const LexiconSlot& slot, Text word, Text line);

// Replaces the file, in one step, by its header and its lines but those for a word: first the ones that the
// list knows, in its order, and then the others as they stood. Without a word only the header stays. Blank
// lines go, and so does what lies past the reach of a read.
bool RewriteUdrFile(const LexiconSlot& slot, std::optional<Text> without_word);

// A word is added without a tag for WordType::kUnknown. It must be one that CanBeStored.
SpellerError AddUdrWord(LexiconSlot& slot, Text word, WordType type);
// These two serve built-in lists too, which have no file and delete by key.
SpellerError DeleteUdrWord(LexiconSlot& slot, Text word);
SpellerError ClearUdrSlot(LexiconSlot& slot);

}  // namespace speller
