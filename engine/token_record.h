// One scanned piece of a word. All of the engine's text is Windows-1252.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

enum class TokenType : std::uint32_t {
  END_OF_TEXT,
  UNKNOWN,  // Any single character that nothing else takes.
  WORD,
  COMPOUND_WORD,
  ROMAN,
  BAD_ROMAN,
  NUMBER,
  BAD_NUMBER,
  MORVA_ACRONIM,
  MORVA_BAD_ACRONIM,
  MORVA_EMAIL,
  MORVA_URL,
  MORVA_WORD_WITH_DIGITS,
  MORVA_TERDI,  // t'erdi, short for "eta erdi".
  MORVA_TOKENIZER_ERROR,
  ZUZENDU_HAU_MOTA_EZEZAGUNA,  // Never produced.
};

// From UNKNOWN on.
inline constexpr std::array<std::string_view, 15> kTokenTypeNames = {"UNKNOWN",
                                                                     "WORD",
                                                                     "COMPOUND_WORD",
                                                                     "ROMAN",
                                                                     "BAD_ROMAN",
                                                                     "NUMBER",
                                                                     "BAD_NUMBER",
                                                                     "MORVA_ACRONIM",
                                                                     "MORVA_BAD_ACRONIM",
                                                                     "MORVA_EMAIL",
                                                                     "MORVA_URL",
                                                                     "MORVA_WORD_WITH_DIGITS",
                                                                     "MORVA_TERDI",
                                                                     "MORVA_TOKENIZER_ERROR",
                                                                     "ZUZENDU_HAU_MOTA_EZEZAGUNA"};

// One block holds the record and, after it, its two terminated buffers. What does not fit in them is cut.
struct TokenRecord {
  char* text;  // As scanned.
  char* norm;  // What is looked up: the lexicon notation of a word, or a number's word with its ending.
  std::uint32_t capacity;  // Of each buffer, with its terminator.
  TokenType type;
  std::uint32_t offset;  // In the text that the scanner was given.
  std::uint32_t length;
};

// The token of a word, then the records that receive what is found for it.
using TokenArray = std::span<TokenRecord* const>;

// Both return null when out of memory.
TokenRecord* NewTokenRecord(std::uint32_t capacity);
TokenRecord* CloneTokenRecord(const TokenRecord& record);
void FreeTokenRecord(TokenRecord* record);

struct TokenRecordDeleter {
  void operator()(TokenRecord* record) const { FreeTokenRecord(record); }
};
using OwnedToken = std::unique_ptr<TokenRecord, TokenRecordDeleter>;

inline const char* GetTokenText(const TokenRecord& record) { return record.text; }
inline const char* GetTokenNorm(const TokenRecord& record) { return record.norm; }
inline TokenType GetTokenType(const TokenRecord& record) { return record.type; }
inline std::uint32_t GetTokenOffset(const TokenRecord& record) { return record.offset; }
inline std::uint32_t GetTokenLength(const TokenRecord& record) { return record.length; }

inline void SetTokenType(TokenRecord& record, TokenType type) { record.type = type; }
inline void SetTokenOffset(TokenRecord& record, std::uint32_t offset) { record.offset = offset; }
inline void SetTokenLength(TokenRecord& record, std::uint32_t length) { record.length = length; }
void SetTokenText(TokenRecord& record, std::string_view text);
void SetTokenNorm(TokenRecord& record, std::string_view norm);
void AppendTokenText(TokenRecord& record, std::string_view text);
void AppendTokenNorm(TokenRecord& record, std::string_view norm);

// Copies as much as fits beside a terminator into a buffer that is not empty.
void CopyBounded(std::span<char> buffer, std::string_view text);
