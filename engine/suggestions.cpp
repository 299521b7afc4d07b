/*
 * Finds replacements for a token and writes them into the records that follow it. Search tries the
 * common-error networks first and falls back on the edit search only when they give nothing; the
 * sorted results then go through WriteSuggestion, which restores capitals or digits according to
 * the token's type. Acronyms without results get a second round as plain words, and t'erdi is
 * spelled out without a search. SuggestWords runs the edit search by itself and hands its results
 * over as a C array that the caller frees.
 */
#include "engine/suggestions.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/candidates.h"
#include "engine/notation.h"

namespace {

std::string WithoutCapitalMarks(std::string notation) {
  std::erase(notation, kCapitalMark);
  return notation;
}

// Takes the capital marks off the front of a notation, and returns whether there were any.
bool TakeMarks(std::string_view& notation) {
  // A notation of nothing but marks, or an empty one, gives npos; the minimum then takes all of
  // it.
  const std::size_t count = std::min(notation.find_first_not_of(kCapitalMark), notation.size());
  notation.remove_prefix(count);
  return count > 0;
}

Suggestions Search(SpellerList spellers, const TokenRecord& token) {
  const std::string norm = token.norm;
  const std::string unmarked = WithoutCapitalMarks(norm);
  // An acronym is edited with its capital marks in place, other tokens without them.
  const std::string& edited = token.type == TokenType::MORVA_ACRONIM ? norm : unmarked;

  const CommonErrorSearch common_errors{MainNetwork().strategy(), NetworkA().strategy()};
  Morva::SaveCommonErrorSuggestions found;
  // Goes from the spelling with its marks to the one without, and stops running once something is
  // found.
  for (const std::string* spelling : {&norm, &edited, &unmarked}) {
    if (found.suggestions.empty()) common_errors.Run(*spelling, found);
  }
  if (found.suggestions.empty() && !spellers.empty()) {
    SaveCorrectSuggestionsMultiSpeller receiver(spellers, found.suggestions, norm.starts_with(kCapitalMark));
    // The first speller alone generates the edits, while the receiver is given all of them.
    spellers.front()->search.Generate(edited, receiver);
  }
  // Stable, so suggestions that compare equal stay in the order in which they were found.
  std::stable_sort(found.suggestions.begin(), found.suggestions.end());
  // A member is not moved on return by itself; without std::move the list would be copied.
  return std::move(found.suggestions);
}

CaseMode CaseModeOf(std::string_view notation) {
  // Two marks are enough: 9mc9donald counts as all capitals, while 9etxea and a lone 9a have a
  // capital initial.
  if (std::ranges::count(notation, kCapitalMark) > 1) return CaseMode::kAllCapitals;
  return notation.starts_with(kCapitalMark) ? CaseMode::kCapitalInitial : CaseMode::kAsItIs;
}

void WriteSuggestion(const TokenRecord& token, std::string_view word, TokenRecord& record) {
  if (token.type == TokenType::ROMAN || token.type == TokenType::NUMBER) {
    // The word ending is exchanged on the scanned text, so the digits or Roman numerals in front
    // of it stay as they were typed.
    SetTokenText(record, ReplaceStem(ApplyCasePattern(token.norm, word), token.text, token.norm));
  } else if (token.type == TokenType::MORVA_ACRONIM) {
    SetTokenText(record, ApplyCasePattern(token.norm, word));
  } else {
    const std::string norm = SetCaseMode(word, CaseModeOf(token.norm));
    // Written straight into the record's text buffer and cut to its capacity.
    FromLexiconNotationSimple({record.text, record.capacity}, norm);
    SetTokenNorm(record, norm);
    SetTokenType(record, TokenType::WORD);
  }
}

void SpellOutTerdi(std::string_view text, TokenRecord& record) {
  constexpr std::size_t kContraction = 2;  // The 't' and its apostrophe.
  SetTokenText(record, text.starts_with('T') ? "Eta " : "eta ");
  // T'erdi becomes "Eta " and then "erdi". The minimum keeps substr from throwing on a text
  // shorter than the contraction.
  AppendTokenText(record, text.substr(std::min(kContraction, text.size())));
}

}  // namespace

int SuggestForToken(SpellerList spellers, TokenArray tokens) {
  const int count = GenerateSuggestions(spellers, tokens);
  // A count of -1 also returns here, so running out of memory does not lead to a second search.
  if (count != 0 || tokens.empty() || tokens.front()->type != TokenType::MORVA_ACRONIM) return count;
  SetTokenType(*tokens.front(), TokenType::WORD);
  return GenerateSuggestions(spellers, tokens);
}

int SuggestForTokenOneSpeller(const Speller& speller, TokenArray tokens) {
  return SuggestForToken(std::array{&speller}, tokens);
}

int GenerateSuggestions(SpellerList spellers, TokenArray tokens) {
  // The first record is the token itself, so at least one more is needed to receive anything.
  if (tokens.size() < 2) return 0;
  const TokenRecord& token = *tokens.front();
  const TokenArray records = tokens.subspan(1);
  if (token.type == TokenType::MORVA_TERDI) {
    SpellOutTerdi(token.text, *records.front());
    return 1;
  }
  try {
    const Suggestions suggestions = Search(spellers, token);
    std::size_t count = 0;
    for (auto next = suggestions.begin(); next != suggestions.end() && count < records.size(); ++next) {
      WriteSuggestion(token, next->word, *records[count]);
      // A suggestion that leaves the text empty does not use up its record; the next one
      // overwrites it.
      if (records[count]->text[0] != '\0') ++count;
    }
    return static_cast<int>(count);
  } catch (const std::bad_alloc&) {
    return kSuggestionsFailed;
  }
}

char** SuggestWords(const Speller& speller, std::string_view word) {
  SaveCorrectSuggestions receiver(speller, false);
  try {
    speller.search.Generate(std::string(word), receiver);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Suggestions& found = receiver.suggestions;
  std::stable_sort(found.begin(), found.end());
  // The parentheses set every entry to null, so the array is properly ended at each moment while
  // it is being filled.
  char** words = new (std::nothrow) char*[found.size() + 1]();
  for (std::size_t i = 0; words && i < found.size(); ++i) {
    words[i] = DuplicateString(found[i].word);
    // Frees the copies made so far. Setting words to null also ends the loop and becomes the
    // result.
    if (!words[i]) FreeSuggestionList(std::exchange(words, nullptr));
  }
  return words;
}

void FreeSuggestionList(char** words) {
  for (char** word = words; word && *word; ++word) delete[] * word;
  delete[] words;
}

char* DuplicateString(std::string_view text) {
  char* copy = new (std::nothrow) char[text.size() + 1];
  if (copy) CopyBounded({copy, text.size() + 1}, text);
  return copy;
}

std::string ApplyCasePattern(std::string_view pattern, std::string_view word) {
  std::string result;
  bool all_capitals = true;
  for (bool marked = TakeMarks(word); !word.empty(); marked = TakeMarks(word)) {
    // While the pattern lasts, its marks decide, letter by letter. Past its end, capitals go on
    // only if every letter so far had one: etan with the pattern 9e9t9a gives ETAN, with 9eta it
    // gives Etan.
    const bool capital = pattern.empty() ? all_capitals : TakeMarks(pattern);
    all_capitals = all_capitals && capital;
    result += LetterOf(word.front(), capital || marked);
    word.remove_prefix(1);
    pattern.remove_prefix(pattern.empty() ? 0 : 1);
  }
  return result;
}

std::string SetCaseMode(std::string_view word, CaseMode mode) {
  std::string result;
  for (bool marked = TakeMarks(word); !word.empty(); marked = TakeMarks(word)) {
    // The word's own marks were taken off before this, so a letter gets one mark at most, even
    // when both the word and the mode ask for it.
    if (marked || mode == CaseMode::kAllCapitals || (mode == CaseMode::kCapitalInitial && result.empty())) {
      result += kCapitalMark;
    }
    result += word.front();
    word.remove_prefix(1);
  }
  return result;
}

std::size_t CommonEndingStart(std::string_view text, std::string_view other) {
  // Compares from the back. For 1990eko and hamabosteko the shared ending is eko, so the result is
  // 4. With nothing in common it is the length of the text.
  return text.rend() - std::mismatch(text.rbegin(), text.rend(), other.rbegin(), other.rend()).first;
}

std::string ReplaceStem(std::string_view new_word, std::string_view text, std::string_view norm) {
  // The norm hamabosteko has its ending at 8, so hamabostean gives ean. A new word shorter than
  // that gives an empty ending.
  const std::string_view new_ending =
      new_word.substr(std::min(CommonEndingStart(norm, text), new_word.size()));
  return std::string(text.substr(0, CommonEndingStart(text, norm))).append(new_ending);
}
