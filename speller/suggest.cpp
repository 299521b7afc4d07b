/*
 * Offers corrections for a word. The text is cut, freed of accents and converted for the engine,
 * which fills token records; these are then copied into the caller's block, without the offensive
 * ones. SuggestWord runs the whole chain and turns exceptions into an empty answer.
 */
#include "speller/suggest.h"

#include "engine/checker.h"
#include "engine/suggestions.h"
#include "platform/encoding.h"

namespace speller {
namespace {

constexpr Text kAccented = u"ÀÁÂÃÅÇÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜàáâãäçèéêëìíîïòóôõöùúûü";
// Each letter stands at the place of its accented form above, so both must change together. Ñ is
// in neither and keeps its tilde.
constexpr Text kPlain = u"AAAAACEEEEIIIIOOOOOUUUUaaaaaceeeeiiiiooooouuuu";
static_assert(kAccented.size() == kPlain.size());

constexpr std::size_t kShortestOffensive = 4;
constexpr std::size_t kLongestOffensive = 15;
constexpr std::string_view kOffensiveWords[] = {"moro", "puta"};
constexpr std::string_view kOffensiveBeginnings[] = {
    "ematxar",   "frantximant", "gabatxo",  "ipurgarbitzaile", "jendaila",    "kabroi",
    "makarra",   "maketo",      "marikoi",  "mari-mutil",      "maripurtzil", "maritzar",
    "marizikin", "polako",      "prakerre", "prakestu",        "putakume",    "sasikume",
    "sudaka",    "umegorri",    "yanki",    "zipaio"};

// The word's token, and a record for each suggestion.
class Tokens {
 public:
  Tokens() {
    for (std::size_t i = 0; i < owned_.size(); ++i)
      owned_[i].reset(records_[i] = NewTokenRecord(kTokenCapacity));
  }

  // The records that hold the suggestions for a word.
  TokenArray Suggest(SpellerList spellers, std::string_view word) {
    if (std::ranges::count(records_, nullptr) > 0 ||
        TokeniseWord(*records_[0], word) == TokenType::END_OF_TEXT)
      return {};
    TokenCheckStatus status = TokenCheckStatus::kNothingToCheck;
    // Record 0 holds the word itself and is returned alone when the word is correct; the
    // suggestions start at record 1.
    if (CheckToken(spellers, *records_[0], status)) return TokenArray(records_).first(1);
    return TokenArray(records_).subspan(1, std::max(SuggestForToken(spellers, records_), 0));
  }

 private:
  std::array<OwnedToken, 1 + SPELLER_MAX_SUGGESTIONS> owned_;
  std::array<TokenRecord*, 1 + SPELLER_MAX_SUGGESTIONS> records_;
};

std::string ToEngineWord(Text text) {
  // One unit short of the record's capacity.
  std::u16string word(text.substr(0, kTokenCapacity - 1));
  FoldAccents(word);
  return platform::to_windows_1252(word).bytes;
}

SuggestionCounts WriteSuggestions(TokenArray suggestions, std::span<char16_t> block) {
  if (suggestions.empty()) return {};
  SuggestionCounts counts;
  for (const TokenRecord* record : suggestions) {
    if (counts.units >= block.size()) break;
    const std::string_view word = std::string_view(GetTokenText(*record)).substr(0, kLongestWordRead);
    if (IsOffensiveWord(word)) continue;
    // Ends at the first suggestion that does not fit, without trying shorter ones after it. In a
    // block of 10, "etxe" takes 5 units, and "mendi" would need 6 more.
    if (counts.units + word.size() + 1 > block.size()) break;
    for (const char byte : word) block[counts.units++] = platform::from_windows_1252(byte);
    block[counts.units++] = u'\0';
    ++counts.items;
  }
  // The list's own end takes no room that a suggestion could have had, and needs one unit to spare.
  if (counts.units + 1 < block.size()) block[counts.units++] = u'\0';
  return counts;
}

}  // namespace

SuggestionCounts SuggestWord(const SpellerSession& session, Text text, CallerLexicons lexicons,
                             std::span<char16_t> block) {
  const SpellersOfCheck spellers(
      session.HasOption(SPELLER_OPT_SUGGEST_FROM_USER_LEXICONS) ? lexicons : CallerLexicons());
  if (spellers.list().empty() || block.empty()) return {};
  try {
    // The returned array points into the temporary Tokens, which lives until the end of this
    // statement, so the writing must stay within it.
    return WriteSuggestions(Tokens().Suggest(spellers.list(), ToEngineWord(text)), block);
  } catch (const std::exception&) {
    return {};
  }
}

bool FoldAccents(std::span<char16_t> text) {
  bool changed = false;
  for (char16_t& c : text) {
    if (const std::size_t index = kAccented.find(c); index != Text::npos) {
      // One unit replaces one, so the length stays the same.
      c = kPlain[index];
      changed = true;
    }
  }
  return changed;
}

bool IsOffensiveWord(std::string_view word) {
  const auto equals = [&](std::string_view other) {
    return CompareNarrowN(word, other, kUnlimited, Case::kBlind) == 0;
  };
  const auto begins_with = [&](std::string_view start) {
    return CompareNarrowN(word, start, start.size(), Case::kBlind) == 0;
  };
  // The length limits apply to both lists. The first list must match the whole word, the second
  // only its start, which also catches inflected forms.
  return word.size() >= kShortestOffensive && word.size() <= kLongestOffensive &&
         (std::ranges::any_of(kOffensiveWords, equals) ||
          std::ranges::any_of(kOffensiveBeginnings, begins_with));
}

}  // namespace speller
