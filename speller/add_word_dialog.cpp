#include "speller/add_word_dialog.h"

namespace speller {

bool ShowAddWordDialog(AddWordRecord& record) {
  const std::size_t first = record.type_index == kOtherTypeIndex ? kOtherTypeIndex : 0;
  const std::span choices = std::span(kTypeChoices).subspan(first);
  const std::optional chosen = AskForType(record.word, choices);
  if (chosen == kCancelledIndex) {
    record.type_index = kCancelledIndex;
    return true;
  }
  if (!chosen || *chosen >= choices.size()) return false;
  record.result = record.word;
  record.type_index = first + *chosen;
  return true;
}

}  // namespace speller
