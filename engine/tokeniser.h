// Cuts a word, or any short text, into tokens. The rules are in tokeniser.l.

#pragma once

// The generated scanner has included this already, and it must not be included twice.
#ifndef yyFlexLexerOnce
#include <FlexLexer.h>
#endif

#include <string>

#include "engine/token_record.h"

class MorvaTokeniser final : public yyFlexLexer {
 public:
  explicit MorvaTokeniser(std::string_view text) : text_(text) {}

  // Starts on another text. Much cheaper than a new scanner.
  void Restart(std::string_view text);

  // Fills the record with the next token. At the end of the text only its type changes, to END_OF_TEXT.
  // A fault of the scanner, such as having no memory, is written to stderr and thrown as std::runtime_error.
  TokenType NextToken(TokenRecord& record);

 private:
  int yylex() override;
  int LexerInput(char* buffer, int size) override;
  [[noreturn]] void LexerError(const char* message) override;

  void StartMatching();
  std::string_view Match() const { return {YYText(), static_cast<std::size_t>(YYLeng())}; }

  // The actions that make a token of the text. Each returns the token's type, as yylex does.
  int RawToken(TokenType type, std::string_view text);
  int NotationToken(TokenType type, std::string_view text);
  int NumberToken(std::string_view text);
  int RomanToken(std::string_view text);
  int FinishToken(TokenType type, std::string_view text, std::string_view norm);

  std::string text_;
  std::size_t handed_to_matcher_ = 0;
  bool matching_ = false;
  std::uint32_t offset_ = 0;
  TokenRecord* token_ = nullptr;
  // At the start of a word of roman letters: its longest numeral, and its whole run of such letters.
  std::size_t numeral_length_ = 0;
  std::size_t run_length_ = 0;
};

inline TokenType NextToken(MorvaTokeniser& scanner, TokenRecord& record) { return scanner.NextToken(record); }

// Small letters a to z, perhaps after one capital A to Z. Such a text is one WORD token as it stands.
bool IsPlainWord(std::string_view text);

// Returns null when out of memory.
MorvaTokeniser* NewTokeniser(std::string_view text);
void DeleteTokeniser(MorvaTokeniser* scanner);

// Scans the text's first token. Gives END_OF_TEXT, and leaves the record alone, when no scanner can be made.
TokenType TokeniseWord(TokenRecord& record, std::string_view text);
