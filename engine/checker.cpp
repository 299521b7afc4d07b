/*
 * Decides whether scanned tokens are correct and finds the next one that is not. CheckToken
 * chooses by token type: words and numbers go to the spellers, while several other types are
 * settled by type alone. CheckWord tries the notation as it stands and then with a single capital
 * at the start, and a doubled compound may pass on its second half, which is scanned and judged as
 * a token again. FindNextError repeats scan and check until an error or the end of the text, and
 * the overloads for one speller wrap it in a list.
 */
#include "engine/checker.h"

#include <algorithm>
#include <array>

#include "engine/lexicons.h"
#include "engine/notation.h"

namespace {

using enum TokenCheckStatus;

// The built-in speller is asked last, and not again when the list already ends with it.
bool IsKnown(SpellerList spellers, std::string_view notation) {
  if (IsWordAccepted(spellers, notation)) return true;
  const Speller* built_in = AcceptedWordSpeller();
  return built_in && (spellers.empty() || spellers.back() != built_in) && IsWordAccepted(*built_in, notation);
}

bool IsAllCapitals(std::string_view notation) {
  // A step covers a mark with its letter, or a lone hyphen. With M as the mark, "MaMb-Mc" is
  // visited at 0, 2, 4 and 5 and passes; "Mab" fails at 2, where a letter stands without a mark.
  for (std::size_t i = 0; i < notation.size(); i += notation[i] == '-' ? 1 : 2) {
    if (notation[i] != '-' && notation[i] != kCapitalMark) return false;
  }
  return true;
}

// A word that is not known as it stands may be known with one capital mark, at its start, and no other. One
// that has that form already is not looked up again, which could only give the same answer.
TokenCheckStatus CheckWord(SpellerList spellers, std::string_view notation) {
  // Suppose only "Mab" is known, with M as the mark. Then "ab" needs a capital, while "MaMb" is
  // correct, since a word written all in capitals cannot show which letter needs one.
  if (IsKnown(spellers, notation)) return kCorrect;
  // At most one byte is added, when the notation has no marks to drop.
  WorkBuffer buffer(notation.size() + 2);
  const std::span<char> room = buffer.room();
  std::size_t length = 0;
  room[length++] = kCapitalMark;
  for (const char c : notation) {
    if (c != kCapitalMark) room[length++] = c;
  }
  const std::string_view capitalised(room.data(), length);
  if (capitalised == notation || !IsKnown(spellers, capitalised)) return kNotCorrect;
  return IsAllCapitals(notation) ? kCorrect : kNeedsCapital;
}

bool CheckCompound(SpellerList spellers, const TokenRecord& token, TokenCheckStatus& status) {
  const std::string_view notation = token.norm;
  status = CheckWord(spellers, notation);
  if (status == kCorrect) return true;
  const std::string_view second_half = FindChar(token.text, '-');
  // The verdict on the whole compound stands here, which may be kNeedsCapital.
  if (second_half.empty() || CompoundTail(notation) == notation) return false;

  // The half is scanned into a clone, so the caller's token still describes the whole compound.
  // The scanner needs the written text, hence the half is cut from token.text and not from the
  // norm.
  const OwnedToken half(CloneTokenRecord(token));
  if (half && TokeniseWord(*half, second_half.substr(1)) != TokenType::END_OF_TEXT) {
    return CheckToken(spellers, *half, status);
  }
  status = kNotCorrect;
  return false;
}

}  // namespace

bool CheckToken(SpellerList spellers, const TokenRecord& token, TokenCheckStatus& status) {
  using enum TokenType;
  switch (token.type) {
    case END_OF_TEXT:
      status = kEndOfText;
      return true;
    case UNKNOWN:
      status = kNothingToCheck;
      return true;
    case WORD:
    case ROMAN:
    case NUMBER:
    case MORVA_ACRONIM:
      status = CheckWord(spellers, token.norm);
      // A word that only needs a capital is also reported as not correct; the status tells the two
      // apart.
      return status == kCorrect;
    case COMPOUND_WORD:
      return CheckCompound(spellers, token, status);
    case BAD_ROMAN:
    case BAD_NUMBER:
    case MORVA_BAD_ACRONIM:
    case MORVA_WORD_WITH_DIGITS:
      status = kNotCorrect;
      return false;
    case MORVA_EMAIL:
    case MORVA_URL:
      status = kCorrect;
      return true;
    case MORVA_TERDI:
      return false;
    default:
      return true;
  }
}

bool CheckToken(const Speller& speller, const TokenRecord& token, TokenCheckStatus& status) {
  return CheckToken(std::array{&speller}, token, status);
}

// The scanner's own shortcut (IsPlainWord) makes such a word one WORD token whose norm is its notation. So it
// is judged as CheckToken judges that token.
std::optional<bool> CheckPlainWord(SpellerList spellers, std::string_view word, TokenCheckStatus& status) {
  if (word.size() > kLongestPlainWord || !IsPlainWord(word)) return std::nullopt;
  // Small letters are their own notation, and a capital is its mark and the small letter.
  char buffer[kLongestPlainWord + 1];
  // A capital makes the notation one byte longer than the word: "Abc" becomes the mark and "abc".
  // The longest word thus fills the buffer exactly.
  std::string_view notation = word;
  if (!IsSmallLetter(word[0])) {
    buffer[0] = kCapitalMark;
    buffer[1] = ToSmall(word[0]);
    word.copy(buffer + 2, word.size() - 1, 1);
    notation = {buffer, word.size() + 1};
  }
  status = CheckWord(spellers, notation);
  return status == kCorrect;
}

bool CheckNextToken(SpellerList spellers, MorvaTokeniser& scanner, TokenRecord& token,
                    TokenCheckStatus& status) {
  NextToken(scanner, token);
  return !CheckToken(spellers, token, status);
}

bool CheckNextToken(const Speller& speller, MorvaTokeniser& scanner, TokenRecord& token,
                    TokenCheckStatus& status) {
  return CheckNextToken(std::array{&speller}, scanner, token, status);
}

bool FindNextError(SpellerList spellers, MorvaTokeniser& scanner, TokenRecord& token) {
  // Some tokens leave the status as it was. That cannot end the loop early, because an earlier
  // kEndOfText would have ended it already.
  for (TokenCheckStatus status = kNothingToCheck; status != kEndOfText;) {
    if (CheckNextToken(spellers, scanner, token, status)) return true;
  }
  return false;
}

bool FindNextError(const Speller& speller, MorvaTokeniser& scanner, TokenRecord& token) {
  return FindNextError(std::array{&speller}, scanner, token);
}

int AnalyseToken(SpellerList spellers, TokenArray tokens) {
  if (tokens.empty()) return 0;
  std::vector<std::string> analyses;
  for (const Speller* speller : spellers) {
    if (speller->verifier->Analyse(analyses, tokens.front()->norm)) break;
  }
  // The first record holds the token itself, so 5 analyses with 4 records write 3 and drop the
  // rest.
  const std::size_t count = std::min(analyses.size(), tokens.size() - 1);
  for (std::size_t i = 0; i < count; ++i) SetTokenText(*tokens[i + 1], analyses[i]);
  return static_cast<int>(count);
}

int AnalyseToken(const Speller& speller, TokenArray tokens) {
  return AnalyseToken(std::array{&speller}, tokens);
}

// Only the first three bytes are compared, as the ending may differ. In handi-handia the tail has
// 6 bytes against 5 and begins with "han", so it is returned; handi-han has too short a tail and
// comes back whole. A leading capital mark is left out of the comparison.
std::string_view CompoundTail(std::string_view notation) {
  constexpr std::size_t kCompared = 3;
  const std::string_view word = notation.substr(notation.starts_with(kCapitalMark) ? 1 : 0);
  const std::string_view from_hyphen = FindChar(word, '-');
  if (from_hyphen.empty()) return notation;
  const std::string_view head = word.substr(0, word.size() - from_hyphen.size());
  const std::string_view tail = from_hyphen.substr(1);
  const bool doubles =
      head.size() >= kCompared && tail.size() >= head.size() && tail.starts_with(head.substr(0, kCompared));
  return doubles ? tail : notation;
}

std::string_view FindChar(std::string_view text, char c) {
  // When the character is absent, find gives npos, and min turns that into the size, since substr
  // would throw on a start beyond the end.
  return text.substr(std::min(text.find(c), text.size()));
}
