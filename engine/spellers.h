// A speller is a lexicon as the checks and the suggestion search see it: the main one, or a user's.

#pragma once

#include <span>

#include "engine/edit_generator.h"
#include "engine/verifiers.h"

struct Speller {
  std::shared_ptr<Morva::Verifier> verifier;  // Shared only with the weak links of user lexicons.
  EditOperationGenerator search;
};

// The main speller first.
using SpellerList = std::span<const Speller* const>;

inline bool IsWordAccepted(const Speller& speller, std::string_view notation) {
  return speller.verifier->Check(notation);
}
// Asks in order, until one accepts.
bool IsWordAccepted(SpellerList spellers, std::string_view notation);

// Made on the first call. Null without the main network or memory.
Speller* GetMainSpeller();
void DeleteMainSpeller();
// Returns whether it was.
bool DeleteMainSpellerIfSame(const Speller* speller);

// An empty user lexicon, or one with the keys in a file. Null without network 'b' or memory.
Speller* NewUserSpeller(const char* file_name);
// Returns false, and deletes nothing, for what is no user lexicon.
bool DeleteUserSpeller(Speller* speller);

struct UserSpellerDeleter {
  void operator()(Speller* speller) const { DeleteUserSpeller(speller); }
};
using OwnedUserSpeller = std::unique_ptr<Speller, UserSpellerDeleter>;

// kFailed: the speller is no user lexicon, or memory ran out.
enum class KeyChange { kFailed = -1, kUnchanged = 0, kChanged = 1 };

// A word's key is its type's digit and its notation. A final 'r' is never marked for WordType::kOther.
// Removing a word of ordinary length needs no memory.
KeyChange AddUserWord(Speller* speller, std::string_view word, WordType type, bool mark_final_r);
KeyChange RemoveUserWord(Speller* speller, std::string_view word, WordType type, bool mark_final_r);
KeyChange InsertUserKey(Speller* speller, std::string_view key);
KeyChange EraseUserKey(Speller* speller, std::string_view key);

// These give the number of keys, or -1 where the above would fail. The visits go in the order of the keys,
// until the callback returns false.
using UserKeyCallback = bool (*)(const char* key, void* context);
using UserWordCallback = bool (*)(const char* word, WordType type, bool final_r_marked, void* context);
int UserWordCount(const Speller* speller);
int ForEachUserKey(const Speller* speller, UserKeyCallback callback, void* context);
int ForEachUserWord(const Speller* speller, UserWordCallback callback, void* context);

// Returns whether the keys have been written.
bool SaveUserSpeller(const Speller* speller, const char* file_name);
