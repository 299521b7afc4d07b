#include "engine/tokeniser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "engine/notation.h"

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kRomanLetters = "IVXLCDM";
constexpr std::string_view kFirst = "lehenengo";
constexpr std::string_view kAnyOtherOrdinal = "hirugarren";
// Of a number without its separators, what is read for its word and its rest.
constexpr std::size_t kLongestNumberRead = 255;

// A number takes the endings of its last word when it is read out. This gives a word that takes the same.
std::string_view NumberWord(std::uint32_t value) {
  constexpr std::string_view kByRemainder[] = {
      "hogei",     "hogeitabat", "hamabi",    "hiru",      "hamalau",    "hamabost", "hamasei",
      "hamazazpi", "hemezortzi", "hemeretzi", "hamabost",  "hamaika",    "hamabi",   "hamahiru",
      "hamalau",   "hamabost",   "hamasei",   "hamazazpi", "hemezortzi", "hemeretzi"};
  if (value == 0 || value % 100 != 0) return kByRemainder[value % std::size(kByRemainder)];
  return value % 1000 == 0 ? "mila" : "ehun";
}

std::uint32_t RomanValue(std::string_view numeral) {
  constexpr std::uint32_t kWorth[] = {1, 5, 10, 50, 100, 500, 1000};
  const auto worth_at = [&](std::size_t i) {
    return i < numeral.size() ? kWorth[kRomanLetters.find(numeral[i])] : 0;
  };
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < numeral.size(); ++i) {
    value = worth_at(i) < worth_at(i + 1) ? value - worth_at(i) : value + worth_at(i);
  }
  return value;
}

// Drops commas, and dots that stand before a digit.
std::string_view WithoutSeparators(std::string_view number, std::span<char> buffer) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < number.size() && length < buffer.size(); ++i) {
    const bool before_digit = i + 1 < number.size() && kDigits.find(number[i + 1]) != std::string_view::npos;
    if (number[i] != ',' && !(number[i] == '.' && before_digit)) buffer[length++] = number[i];
  }
  return {buffer.data(), length};
}

std::string_view LeadingRun(std::string_view text, std::string_view members) {
  return text.substr(0, text.find_first_not_of(members));
}

// A high bit in each byte of the word at `bytes` that is no small letter, and maybe in others after a byte
// above 0x7F. Taken as 7-bit values, the bytes from 'z' + 1 reach 0x80 when 0x7F - 'z' is added, and those
// from 'a' when 0x80 - 'a' is; no sum of bytes below 0x80 carries into the next byte.
template <class Word>
Word NotSmallLetters(const char* bytes) {
  constexpr Word kOnes = static_cast<Word>(~Word{0} / 0xFF);
  Word x;
  std::memcpy(&x, bytes, sizeof x);
  return static_cast<Word>((x | (x + kOnes * (0x7F - 'z')) | ~(x + kOnes * (0x80 - 'a'))) & (kOnes * 0x80));
}

// A word at a time, the last one reaching back over bytes already looked at.
bool AllSmallLetters(std::string_view text) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  if (size >= sizeof(std::uint64_t)) {
    std::uint64_t others = NotSmallLetters<std::uint64_t>(bytes + size - sizeof(std::uint64_t));
    for (std::size_t at = 0; at + sizeof(std::uint64_t) < size; at += sizeof(std::uint64_t))
      others |= NotSmallLetters<std::uint64_t>(bytes + at);
    return others == 0;
  }
  if (size >= sizeof(std::uint32_t)) {
    return (NotSmallLetters<std::uint32_t>(bytes) |
            NotSmallLetters<std::uint32_t>(bytes + size - sizeof(std::uint32_t))) == 0;
  }
  return std::ranges::all_of(text, [](char c) { return IsSmallLetter(c); });
}

}  // namespace

// No rule before that for WORD matches these, and no later one matches more; the tests hold this against the
// rules for every byte.
bool IsPlainWord(std::string_view text) {
  return !text.empty() && IsSmallLetter(ToSmall(text[0])) && AllSmallLetters(text.substr(1));
}

void MorvaTokeniser::Restart(std::string_view text) {
  text_ = text;
  handed_to_matcher_ = 0;
  matching_ = false;
  offset_ = 0;
}

TokenType MorvaTokeniser::NextToken(TokenRecord& record) {
  token_ = &record;
  record.type = TokenType::END_OF_TEXT;
  if (!matching_) {
    // Nearly every text is one plain word, which is not worth starting the matcher for.
    if (offset_ == text_.size()) return TokenType::END_OF_TEXT;
    if (IsPlainWord(text_)) {
      // Small letters are their own notation.
      const auto make_token =
          IsSmallLetter(text_[0]) ? &MorvaTokeniser::RawToken : &MorvaTokeniser::NotationToken;
      return static_cast<TokenType>((this->*make_token)(TokenType::WORD, text_));
    }
    StartMatching();
  }
  return static_cast<TokenType>(yylex());
}

int MorvaTokeniser::LexerInput(char* buffer, int size) {
  const std::size_t count = text_.copy(buffer, size, handed_to_matcher_);
  handed_to_matcher_ += count;
  return static_cast<int>(count);
}

void MorvaTokeniser::LexerError(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  throw std::runtime_error(message);
}

int MorvaTokeniser::RawToken(TokenType type, std::string_view text) { return FinishToken(type, text, text); }

int MorvaTokeniser::NotationToken(TokenType type, std::string_view text) {
  try {
    WorkBuffer buffer(NotationSize(text.size()));
    return FinishToken(type, text, ToLexiconNotationSimple(buffer.room(), text));
  } catch (const std::bad_alloc&) {
    return static_cast<int>(TokenType::MORVA_TOKENIZER_ERROR);
  }
}

int MorvaTokeniser::NumberToken(std::string_view text) {
  constexpr std::uint32_t kFourDigits = 10000;
  char buffer[kLongestNumberRead];
  const std::string_view number = WithoutSeparators(text, buffer);
  const std::string_view digits = LeadingRun(number, kDigits);
  std::uint32_t value = 0;
  for (const char digit : digits) value = (value * 10 + digit - '0') % kFourDigits;

  const std::string_view rest = number.substr(digits.size());
  const bool ordinal = rest.starts_with('.');
  const std::string_view word = !ordinal                ? NumberWord(value)
                                : digits.ends_with('1') ? kFirst
                                                        : kAnyOtherOrdinal;
  const int type = FinishToken(TokenType::NUMBER, text, word);
  AppendTokenNorm(*token_, rest.substr(ordinal ? 1 : 0));
  return type;
}

int MorvaTokeniser::RomanToken(std::string_view text) {
  if (numeral_length_ < run_length_) return RawToken(TokenType::BAD_ROMAN, text);
  const std::string_view numeral = LeadingRun(text, kRomanLetters);
  const std::string_view rest = text.substr(numeral.size());
  const bool ordinal = rest.starts_with('.');
  const int type =
      FinishToken(TokenType::ROMAN, text, ordinal ? kAnyOtherOrdinal : NumberWord(RomanValue(numeral)));
  AppendTokenNorm(*token_, rest.substr(ordinal ? 1 : 0));
  return type;
}

int MorvaTokeniser::FinishToken(TokenType type, std::string_view text, std::string_view norm) {
  SetTokenText(*token_, text);
  SetTokenNorm(*token_, norm);
  token_->type = type;
  token_->offset = offset_;
  token_->length = static_cast<std::uint32_t>(text.size());
  offset_ += token_->length;
  return static_cast<int>(type);
}

MorvaTokeniser* NewTokeniser(std::string_view text) {
  try {
    return new MorvaTokeniser(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void DeleteTokeniser(MorvaTokeniser* scanner) { delete scanner; }

TokenType TokeniseWord(TokenRecord& record, std::string_view text) {
  const std::unique_ptr<MorvaTokeniser> scanner(NewTokeniser(text));
  return scanner ? NextToken(*scanner, record) : TokenType::END_OF_TEXT;
}
