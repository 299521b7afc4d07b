// Judges tokens against a list of spellers, to which the accepted-word speller is always added.

#pragma once

#include <optional>

#include "engine/spellers.h"
#include "engine/tokeniser.h"

enum class TokenCheckStatus { kNothingToCheck, kCorrect, kNotCorrect, kEndOfText, kNeedsCapital };

// Returns whether the token is correct. The status stays as it was for t'erdi, which never is, and for a
// token that could not be scanned, which passes.
bool CheckToken(SpellerList spellers, const TokenRecord& token, TokenCheckStatus& status);
bool CheckToken(const Speller& speller, const TokenRecord& token, TokenCheckStatus& status);

// The shortcut for a word of the letters a to z, perhaps after one capital A to Z, of at most this length: it
// is judged without a scanner, and the result is whether it is correct, just as CheckToken gives for the
// token that the scanner would make of it in a record that holds its notation whole, of more than
// kLongestPlainWord + 1 bytes. Any other word gives nothing, and the status stays as it was.
inline constexpr std::size_t kLongestPlainWord = 127;
std::optional<bool> CheckPlainWord(SpellerList spellers, std::string_view word, TokenCheckStatus& status);

// Scans a token and returns whether it is NOT correct.
bool CheckNextToken(SpellerList spellers, MorvaTokeniser& scanner, TokenRecord& token,
                    TokenCheckStatus& status);
bool CheckNextToken(const Speller& speller, MorvaTokeniser& scanner, TokenRecord& token,
                    TokenCheckStatus& status);

// Scans until a token is not correct, and returns whether there is one. The record holds the last token
// scanned.
bool FindNextError(SpellerList spellers, MorvaTokeniser& scanner, TokenRecord& token);
bool FindNextError(const Speller& speller, MorvaTokeniser& scanner, TokenRecord& token);

// Writes the analyses that the first speller to have any gives of the array's token, as the texts of the
// records after it. Returns their number.
int AnalyseToken(SpellerList spellers, TokenArray tokens);
int AnalyseToken(const Speller& speller, TokenArray tokens);

// The second half of a compound that doubles a word, as handi-handia does; otherwise the whole notation.
std::string_view CompoundTail(std::string_view notation);
// What follows from the first such character on; empty when there is none.
std::string_view FindChar(std::string_view text, char c);
