// Asks the user what type of word is being added: in a modal window on Windows, and elsewhere on the
// terminal.

#pragma once

#include <span>
#include <string>

#include "engine/verifiers.h"
#include "speller/bounded_strings.h"

namespace speller {

struct TypeChoice {
  const char16_t* name;
  WordType type;
};

inline constexpr TypeChoice kTypeChoices[] = {{u"Izen arrunta", WordType::kCommonNoun},
                                              {u"Leku izena", WordType::kPlaceName},
                                              {u"Pertsona izena", WordType::kPersonName},
                                              {u"Adjektiboa", WordType::kAdjective},
                                              {u"Aditza", WordType::kVerb},
                                              {u"Sigla", WordType::kAcronym},
                                              {u"Bestelakoa", WordType::kOther}};
inline constexpr std::size_t kCancelledIndex = std::size(kTypeChoices);
inline constexpr std::size_t kOtherTypeIndex = kCancelledIndex - 1;

struct AddWordRecord {
  Text word;
  std::u16string result;  // Out: the word, once it is confirmed.
  // In: 0 to offer all types, kOtherTypeIndex to offer only that. Out: the one chosen, or kCancelledIndex.
  std::size_t type_index = 0;
};

// Returns false when the user could not be asked.
bool ShowAddWordDialog(AddWordRecord& record);

// What each system supplies: the index of the user's choice, kCancelledIndex, or nothing when it cannot ask.
std::optional<std::size_t> AskForType(Text word, std::span<const TypeChoice> choices);

}  // namespace speller
