/*
 * Makes, changes, visits and deletes spellers. All work on user lexicons passes through
 * WithUserLexicon, which turns a null speller, a main speller or a lack of memory into the
 * caller's failure value. Words are first turned into keys and then take the same path as keys
 * given directly. The single main speller is kept here, and user lexicons made while it exists
 * hold a weak link to its verifier.
 */
#include "engine/spellers.h"

#include <algorithm>
#include <utility>

#include "engine/notation.h"

namespace {

constexpr int kNoUserLexicon = -1;

Speller* main_speller = nullptr;

template <class VerifierType, class... Arguments>
Speller* NewSpeller(Arguments... arguments) {
  try {
    auto verifier = std::make_shared<VerifierType>(arguments...);
    // A verifier that has no network is dropped here, so callers see null and not a speller that
    // cannot look anything up.
    return verifier->HasNoNetwork() ? nullptr : new Speller{std::move(verifier)};
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <class Result, class Work>
Result WithUserLexicon(const Speller* speller, Result on_failure, Work work) {
  // The cast is what tells user lexicons from the main one. The lexicon comes out modifiable even
  // from a const speller, because constness does not pass through the shared pointer.
  auto* lexicon = speller ? dynamic_cast<Morva::VerifierUserLexicon*>(speller->verifier.get()) : nullptr;
  try {
    return lexicon ? work(*lexicon) : on_failure;
  } catch (const std::bad_alloc&) {
    return on_failure;
  }
}

KeyChange ChangeIf(bool changed) { return changed ? KeyChange::kChanged : KeyChange::kUnchanged; }

KeyChange WithKeyOf(Speller* speller, std::string_view word, WordType type, bool mark_final_r,
                    KeyChange (*change)(Speller*, std::string_view)) {
  return WithUserLexicon(speller, KeyChange::kFailed, [&](const Morva::VerifierUserLexicon&) {
    // One byte for the digit, the rest for the notation. Words of up to 126 bytes need at most 255
    // bytes here, which fit in the buffer's own 256, so the heap is left alone.
    WorkBuffer buffer(1 + NotationSize(word.size()));
    const std::span key = buffer.room();
    key[0] = DigitOf(type);
    const std::string_view lemma =
        ToLexiconNotation(key.subspan(1), word, mark_final_r && type != WordType::kOther);
    return change(speller, {key.data(), 1 + lemma.size()});
  });
}

template <class Visit>
int VisitKeys(const Speller* speller, Visit visit) {
  return WithUserLexicon(speller, kNoUserLexicon, [&](const Morva::VerifierUserLexicon& lexicon) {
    // Stops at the first key for which the visitor returns false. The result is still the number
    // of all keys, not of those visited.
    std::ranges::find_if_not(lexicon.keys(), visit);
    return static_cast<int>(lexicon.keys().size());
  });
}

}  // namespace

bool IsWordAccepted(SpellerList spellers, std::string_view notation) {
  return std::ranges::any_of(spellers,
                             [&](const Speller* speller) { return IsWordAccepted(*speller, notation); });
}

Speller* GetMainSpeller() {
  // A failed attempt leaves null behind, so the next call tries again.
  if (!main_speller) main_speller = NewSpeller<Morva::VerifierMainLexicon>();
  return main_speller;
}

void DeleteMainSpeller() { delete std::exchange(main_speller, nullptr); }

bool DeleteMainSpellerIfSame(const Speller* speller) {
  // Without the null test, a null argument would match a main speller that was never made. The
  // argument is only compared, not followed.
  if (!speller || speller != main_speller) return false;
  DeleteMainSpeller();
  return true;
}

Speller* NewUserSpeller(const char* file_name) {
  // The link is taken now or not at all: a main speller made later is not linked here. Being weak,
  // it does not keep the main verifier alive.
  const std::weak_ptr<const Morva::Verifier> linked = main_speller ? main_speller->verifier : nullptr;
  return NewSpeller<Morva::VerifierUserLexicon>(file_name ? file_name : "", linked, false);
}

bool DeleteUserSpeller(Speller* speller) {
  // The count serves as the test for a user lexicon. An empty one gives 0 and is deleted; null or
  // the main speller gives -1 and is left alone.
  if (UserWordCount(speller) == kNoUserLexicon) return false;
  delete speller;
  return true;
}

KeyChange AddUserWord(Speller* speller, std::string_view word, WordType type, bool mark_final_r) {
  return WithKeyOf(speller, word, type, mark_final_r, InsertUserKey);
}

KeyChange RemoveUserWord(Speller* speller, std::string_view word, WordType type, bool mark_final_r) {
  return WithKeyOf(speller, word, type, mark_final_r, EraseUserKey);
}

KeyChange InsertUserKey(Speller* speller, std::string_view key) {
  return WithUserLexicon(speller, KeyChange::kFailed,
                         [&](auto& lexicon) { return ChangeIf(lexicon.Insert(key)); });
}

KeyChange EraseUserKey(Speller* speller, std::string_view key) {
  return WithUserLexicon(speller, KeyChange::kFailed,
                         [&](auto& lexicon) { return ChangeIf(lexicon.Erase(key)); });
}

int UserWordCount(const Speller* speller) {
  // Returning false ends the visit at the first key, as only the total is wanted.
  return VisitKeys(speller, [](const std::string&) { return false; });
}

int ForEachUserKey(const Speller* speller, UserKeyCallback callback, void* context) {
  return VisitKeys(speller, [&](const std::string& key) { return callback(key.c_str(), context); });
}

int ForEachUserWord(const Speller* speller, UserWordCallback callback, void* context) {
  return VisitKeys(speller, [&](const std::string& key) {
    WorkBuffer buffer(key.size() + 1);
    bool final_r_marked = false;
    // Skips the type digit. An empty key has none, and substr(1) on it would throw.
    const std::string_view lemma = std::string_view(key).substr(key.empty() ? 0 : 1);
    const std::string_view word = FromLexiconNotation(buffer.room(), lemma, final_r_marked);
    // The word lies in a buffer that lasts for this call only, so a callback that wants to keep it
    // must copy it.
    return callback(word.data(), TypeDigitToCode(key[0]), final_r_marked, context);
  });
}

bool SaveUserSpeller(const Speller* speller, const char* file_name) {
  return file_name &&
         WithUserLexicon(speller, false, [&](const auto& lexicon) { return lexicon.Save(file_name); });
}
