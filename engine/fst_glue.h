// The engine's only way into the finite-state layer. Words go in, and results come out, as Windows-1252; the
// networks see the characters that those bytes stand for.

#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/threads.h"

struct XFFstStrategyApply;

// The engine's lock is held while the layer starts and during every apply. Loading and unloading rely on the
// caller's lock instead.
using FstLockGuard = std::lock_guard<platform::CriticalSection>;
// Returns null when out of memory.
platform::CriticalSection* CreateFstLock();
void DeleteFstLock(platform::CriticalSection* lock);

enum class FstResult { kOk = 0, kNotStarted = 1, kNotDeleted = 3, kNotLoaded = 4 };

// Each does nothing when its work is done already.
FstResult InitFstLayer();
void TerminateFstLayer();
// The same for the layer and the trigram table together. When the layer cannot start, loading says so.
void InitEngineOnce();
void ReleaseEngine();

// Makes a strategy whose one step is the networks of a file. After a failure it is null.
FstResult LoadFstStrategy(XFFstStrategyApply*& strategy, const char* path);
FstResult DeleteFstStrategy(XFFstStrategyApply* strategy);

// These return the number of results. A null strategy, or a failure inside the layer, gives none.
enum class FstDirection { kUp, kDown };
std::size_t CountFstResults(XFFstStrategyApply* strategy, std::string_view word);
// The results are appended, with their labels written out.
std::size_t CollectFstResults(XFFstStrategyApply* strategy, std::vector<std::string>& results,
                              std::string_view word, FstDirection direction);
std::size_t CollectFstResultsUp(XFFstStrategyApply* strategy, std::vector<std::string>& results,
                                std::string_view word);
std::size_t CollectFstResultsDown(XFFstStrategyApply* strategy, std::vector<std::string>& results,
                                  std::string_view word);
inline constexpr auto& GenerateFstResults = CollectFstResultsDown;

// How many bytes of the text, from the first, may begin a word for which CountFstResults finds results:
// fewer than all only when it finds none for any word that begins with one more.
std::size_t FstReadableLength(XFFstStrategyApply* strategy, std::string_view text);
// Clears the bytes that cannot follow the beginning in a word for which CountFstResults finds results, and
// sets the others.
void FstBytesAfter(XFFstStrategyApply* strategy, std::string_view beginning, std::bitset<256>& bytes);

// What can be told of a test from the beginning of a text.
enum class PrefixVerdict {
  kFails,                   // Whatever follows.
  kMayPass,                 // Depending on what follows.
  kMayPassWhateverFollows,  // No more need be asked.
};
// What a prefix test keeps of a beginning, and is given again for each longer beginning that follows it.
struct PrefixMark {
  std::size_t judged = 0;  // Bytes that need not be looked at again.
  std::size_t place = 0;
  bool ruled_out = false;  // Something that holds of every longer beginning as well.
};
using PrefixTest = std::function<PrefixVerdict(std::string_view beginning, PrefixMark& mark)>;

// Whether the test holds for one of the upward results, which are tried in order as they are found, and not
// kept. The tests may count the results of another strategy, or ask FstReadableLength of it, but not test
// its results: the engine's lock is then entered again, by the thread that holds it. The prefix test, when
// given, must say kFails of a beginning only when the test fails for every result that begins so; where it is
// exact, the search then leaves out the paths that write such a beginning.
bool AnyFstResult(XFFstStrategyApply* strategy, std::string_view word,
                  const std::function<bool(std::string_view)>& test, const PrefixTest& prefix_test = {});
