/*
 * Checks the trigram counts compiled into the engine and the scores that words get from a loaded
 * table. The fixture allocates the table before each test and frees it afterwards, so what one
 * test loads cannot reach the next. One test parses the built-in text by itself and compares a
 * score with its own sum; the other loads a tiny table whose sums can be done by hand.
 */
#include "engine/trigrams.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <utility>

#include "engine/notation.h"

namespace {

class Trigrams : public testing::Test {
 protected:
  Trigrams() { AllocTrigramTable(); }
  ~Trigrams() override { FreeTrigramTable(); }
};

TEST_F(Trigrams, TheBuiltInCountsAreWellFormedAndAllLoaded) {
  EXPECT_TRUE(
      kTrigramCounts.starts_with("en  57065\r\neta 32998\r\nan  30299\r\n ba 27702\r\n"
                                 "ta  25703\r\n be 24053\r\nko  23599\r\n et 22754\r\n"));
  ASSERT_TRUE(kTrigramCounts.ends_with("\r\nahe 3\r\n yo 3\r\n ui 3\r\n"));

  std::map<std::string_view, std::uint32_t> counts;
  std::uint32_t previous = 57065;
  for (std::string_view rest = kTrigramCounts; !rest.empty(); rest.remove_prefix(rest.find('\n') + 1)) {
    const std::string_view trigram = rest.substr(0, 3);
    const auto count = static_cast<std::uint32_t>(std::strtoul(rest.data() + 4, nullptr, 10));
    const auto blanks = std::ranges::count(trigram, ' ');
    // Rebuilding the tail of the row from the parsed number also rejects leading zeros, stray
    // blanks and a lone line feed.
    ASSERT_TRUE(rest.substr(3).starts_with(" " + std::to_string(count) + "\r\n")) << trigram;
    ASSERT_TRUE(blanks + std::ranges::count_if(trigram, IsSmallLetter) == 3 && blanks < 2 &&
                trigram[1] != ' ')
        << trigram;
    // The exchange hands back the previous row's count while storing this one, so counts may stay
    // equal but never rise.
    ASSERT_LE(count, std::exchange(previous, count)) << trigram;
    ASSERT_TRUE(counts.emplace(trigram, count).second) << trigram;
  }
  EXPECT_EQ(counts.size(), 2823U);

  LoadTrigramTable(kTrigramCounts);
  // A word is scored with one blank on either side, so five letters give five trigrams.
  EXPECT_EQ(TrigramScore("etxea"),
            counts.at(" et") + counts.at("etx") + counts.at("txe") + counts.at("xea") + counts.at("ea "));
}

TEST_F(Trigrams, OneMissingTrigramOrStrangeByteScoresNothing) {
  LoadTrigramTable(" ab 1\r\nab  20\r\nab8 300\r\nb8  4000\r\n a  5\r\n");
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"ab", 21}, {"ab8", 4301}, {"a", 5}, {"", 0}, {"abb", 0}, {"ab-", 0}, {"9ab", 0}, {"ab\xE9", 0}};
  for (const auto& [word, score] : cases) EXPECT_EQ(TrigramScore(word), score) << word;

  FreeTrigramTable();
  EXPECT_TRUE(LoadTrigramTable(kTrigramCounts));
  EXPECT_EQ(TrigramScore("ab"), 0U);
}

}  // namespace
