#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/robustness/linked_host.h"

namespace test {
namespace {

std::u16string WordOf(int worker, int number) {
  return {u'w', static_cast<char16_t>(u'a' + worker), static_cast<char16_t>(u'a' + number / 26),
          static_cast<char16_t>(u'a' + number % 26), u'e'};
}

// Adds words of the worker's own, and deletes every other one again.
bool AddAndDelete(LinkedHost& host, int worker, int count) {
  for (int number = 0; number < count; ++number) {
    const std::u16string word = WordOf(worker, number);
    if (SpellerAddUdr(host.id, host.dictionary(), word.c_str()) != SPELLER_OK || !host.Accepts(word + u"ko"))
      return false;
    if (number % 2 == 1 && SpellerDelUdr(host.id, host.dictionary(), word.c_str()) != SPELLER_OK)
      return false;
  }
  return true;
}

WordSet WordsKept(int workers, int count) {
  WordSet words{u"zizare"};
  for (int worker = 0; worker < workers; ++worker) {
    for (int number = 0; number < count; number += 2) words.insert(WordOf(worker, number));
  }
  return words;
}

TEST(Concurrency, EightThreadsWithSessionsOfTheirOwn) {
  constexpr int kThreads = 8;
  constexpr int kWords = 10;
  const Files files;
  std::vector<std::jthread> threads;
  for (int worker = 0; worker < kThreads; ++worker) {
    threads.emplace_back([&, worker] {
      // Short sessions, so that the networks come and go while others are at work.
      for (int life = 0; life < 20; ++life) {
        LinkedHost host(files);
        EXPECT_TRUE(host.Accepts(u"etxea handia da, zizarea."));
        EXPECT_EQ(host.Check(SPELLER_CMD_SUGGEST, u"etxaa"), SPELLER_OK);
        EXPECT_EQ(std::u16string(host.buffer), u"etxea");
        EXPECT_TRUE(life != worker || AddAndDelete(host, worker, kWords));
      }
    });
  }
  threads.clear();
  EXPECT_EQ(files.WordsInDictionary(), WordsKept(kThreads, kWords));
}

TEST(Concurrency, TwoProcessesChangingOneDictionaryLoseNothing) {
  constexpr int kWords = 100;
  const Files files;
  LinkedHost host(files);
  const int first = StartChild([&] { return AddAndDelete(host, 0, kWords); });
  const int second = StartChild([&] { return AddAndDelete(host, 1, kWords); });
  EXPECT_EQ(WaitFor(first), 0);
  EXPECT_EQ(WaitFor(second), 0);
  EXPECT_EQ(files.WordsInDictionary(), WordsKept(2, kWords));
}

}  // namespace
}  // namespace test
