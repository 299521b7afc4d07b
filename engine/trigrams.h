// How Basque a word looks, by the counts of its three-letter sequences in running text.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The content of data/trigram_counts.txt: lines of three characters, a blank, a count and CR LF. A blank in a
// trigram is the start or the end of a word.
extern const std::string_view kTrigramCounts;

// 0 to 25 for a to z, then '8' and '-', and 28 for the blank and all else.
std::size_t TrigramCharIndex(char c);

// Makes the table, with all counts 0. Returns false when out of memory.
bool AllocTrigramTable();
// Returns false when there is no text. Does nothing without a table.
bool LoadTrigramTable(std::string_view counts);
void FreeTrigramTable();

// The sum of the counts of the word's trigrams; 0 when any of them has none, or there is no table.
std::uint32_t TrigramScore(std::string_view word);
inline std::uint32_t CandidateTrigramScore(const std::string& candidate) { return TrigramScore(candidate); }
