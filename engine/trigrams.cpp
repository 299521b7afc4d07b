#include "engine/trigrams.h"

#include <array>
#include <charconv>
#include <new>
#include <utility>

#include "engine/notation.h"

namespace {

constexpr std::size_t kLetters = 26;
constexpr std::size_t kBlankIndex = kLetters + 2;
constexpr std::size_t kCharacters = kBlankIndex + 1;

using TrigramTable = std::array<std::uint32_t, kCharacters * kCharacters * kCharacters>;
TrigramTable* table = nullptr;

std::uint32_t& CountOf(char first, char second, char third) {
  return (*table)[(TrigramCharIndex(first) * kCharacters + TrigramCharIndex(second)) * kCharacters +
                  TrigramCharIndex(third)];
}

}  // namespace

std::size_t TrigramCharIndex(char c) {
  if (IsSmallLetter(c)) return c - 'a';
  return c == kNTildeMark ? kLetters : c == '-' ? kLetters + 1 : kBlankIndex;
}

bool AllocTrigramTable() {
  FreeTrigramTable();
  table = new (std::nothrow) TrigramTable();
  return table != nullptr;
}

bool LoadTrigramTable(std::string_view counts) {
  constexpr std::size_t kCountColumn = 4;
  if (!counts.data()) return false;
  while (table && counts.size() > kCountColumn) {
    std::from_chars(counts.data() + kCountColumn, counts.data() + counts.size(),
                    CountOf(counts[0], counts[1], counts[2]));
    counts.remove_prefix(std::min(counts.find('\n'), counts.size() - 1) + 1);
  }
  return true;
}

void FreeTrigramTable() { delete std::exchange(table, nullptr); }

std::uint32_t TrigramScore(std::string_view word) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; table && i < word.size(); ++i) {
    const bool is_stranger = word[i] != ' ' && TrigramCharIndex(word[i]) == kBlankIndex;
    const std::uint32_t count =
        CountOf(i > 0 ? word[i - 1] : ' ', word[i], i + 1 < word.size() ? word[i + 1] : ' ');
    if (is_stranger || count == 0) return 0;
    sum += count;
  }
  return sum;
}
