#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "fsm/model/label.h"
#include "tests/robustness/linked_host.h"
#include "tests/support/host.h"
#include "tests/xfbase/failing_allocation.h"

namespace test {
namespace {

using testing::AnyOf;

constexpr const char16_t* kNewWord = u"tximeletaskatxoenak";  // Too long for any string to keep in itself.

struct Answers {
  SpellerError init, main, dictionary, verify, suggest, change, add, remove, clear;
};

Answers Live(LinkedHost& host, const Files& files, bool clear) {
  return {host.Init(),
          host.OpenMain(files),
          host.OpenDictionary(files),
          host.Check(SPELLER_CMD_VERIFY, u"Etxea, zizarea (handia) da-eta etxaa"),
          std::max(host.Check(SPELLER_CMD_SUGGEST, u"etxaa"), host.Check(SPELLER_CMD_SUGGEST, u"andia!")),
          SpellerAddChangeUdr(host.id, SPELLER_LIST_CHANGE_ALWAYS, u"etxaa", u"etxea"),
          SpellerAddUdr(host.id, host.dictionary(), kNewWord),
          SpellerDelUdr(host.id, host.dictionary(), u"zizare"),
          clear ? SpellerClearUdr(host.id, host.dictionary()) : SpellerError{SPELLER_ERR_CANNOT_CLEAR}};
}

void ExpectDocumented(const Answers& answers) {
  const auto usual = AnyOf(SPELLER_OK, SPELLER_ERR_BAD_ARGUMENT, SPELLER_ERR_INVALID_ID, SPELLER_ERR_MUTEX);
  const auto of_lists =
      AnyOf(usual, SPELLER_ERR_FILE_ACCESS, SPELLER_ERR_INVALID_LEXICON, SPELLER_ERR_LIST_FULL);
  EXPECT_THAT(answers.init, usual);
  EXPECT_THAT(answers.main, AnyOf(usual, SPELLER_ERR_MAIN_LEXICON));
  EXPECT_THAT(answers.dictionary, AnyOf(usual, SPELLER_ERR_FILE_ACCESS, SPELLER_ERR_CANNOT_READ));
  EXPECT_THAT(answers.verify, usual);
  EXPECT_THAT(answers.suggest, usual);
  EXPECT_THAT(answers.change, of_lists);
  EXPECT_THAT(answers.add, AnyOf(of_lists, SPELLER_ERR_NO_NETWORKS));
  EXPECT_THAT(answers.remove, of_lists);
  EXPECT_THAT(answers.clear, AnyOf(of_lists, SPELLER_ERR_CANNOT_CLEAR));
}

// The file, the list and the engine's keys have all changed just as the answers say.
void ExpectSaved(const Answers& answers, LinkedHost& host, const Files& files) {
  WordSet expected;
  if (answers.remove != SPELLER_OK) expected.insert(u"zizare");
  if (answers.add == SPELLER_OK) expected.insert(kNewWord);
  if (answers.clear == SPELLER_OK) expected.clear();
  EXPECT_EQ(files.WordsInDictionary(), expected);
  if (answers.dictionary != SPELLER_OK) return;
  EXPECT_EQ(host.ListedWords(), expected);
  if (answers.main != SPELLER_OK) return;
  // "Linux" is one of the built-in accepted words, which a main lexicon opens without when they cannot all
  // be had.
  EXPECT_TRUE(host.Accepts(u"etxea"));
  EXPECT_EQ(host.Accepts(u"zizarea"), expected.contains(u"zizare"));
  EXPECT_EQ(host.Accepts(kNewWord + std::u16string(u"ko")), expected.contains(kNewWord));
}

// Returns whether the life was long enough to reach the first of the failing allocations.
bool LiveWithFailures(const Files& files, int first, int last, bool clear) {
  SCOPED_TRACE(testing::Message() << "allocations " << first << " to " << last);
  files.ResetDictionary();
  const auto count_files = [&] {
    return std::distance(std::filesystem::directory_iterator(files.folder.path()), {});
  };
  const auto file_count = count_files();
  auto host = std::make_unique<LinkedHost>();
  std::optional<FailingAllocation> failure(std::in_place, first, last);
  const Answers answers = Live(*host, files, clear);
  const bool happened = failure->happened();
  failure.reset();
  ExpectDocumented(answers);
  ExpectSaved(answers, *host, files);
  EXPECT_EQ(count_files(), file_count) << "a draft was left behind";

  // Closing and terminating need no memory at all.
  failure.emplace(0, INT_MAX);
  host.reset();
  EXPECT_FALSE(failure->happened());
  failure.reset();
  EXPECT_FALSE(fsm::label_table) << "the networks are still loaded";
  return happened;
}

// Keeps thousands of "Out of memory" lines out of the log. A sanitizer writes to the descriptor, and is
// heard.
class OutOfMemory : public testing::Test {
 protected:
  ~OutOfMemory() override { stderr = real_stderr_; }

 private:
  const platform::File nowhere_{std::fopen("/dev/null", "w")};
  std::FILE* const real_stderr_ = std::exchange(stderr, nowhere_.get());
};

// Under the sanitizers, a leak in any of the lives fails the program.
TEST_F(OutOfMemory, AnyAllocationOfAWholeLifeMayFail) {
  int lives = 0;
  for (const netwriter::Form form : {netwriter::Form::standard, netwriter::Form::compacted}) {
    const Files files(form);
    const bool clear = form == netwriter::Form::standard;
    EXPECT_TRUE(LinkedHost(files).Accepts(u"zizarea"));
    const std::pair before(DescriptorCount(), FileMappingCount());
    for (int n = 0; !HasFailure() && LiveWithFailures(files, n, n, clear); ++n, lives += 2) {
      LiveWithFailures(files, n, INT_MAX, clear);
    }
    EXPECT_EQ(std::pair(DescriptorCount(), FileMappingCount()), before);
    files.ResetDictionary();
    EXPECT_TRUE(LinkedHost(files).Accepts(u"zizarea"));
  }
  EXPECT_GT(lives, 0);
  std::printf("%d lives ran out of memory\n", lives);
}

// Much is set up only once in a process or a thread, which the lives above never see fail. Returns whether
// the first of the failing allocations was reached.
bool StartWithFailures(const Library& library, const Files& files, int first, int last) {
  const SpellerInitRecord init{SPELLER_API_VERSION};
  const LexOpenRecord open{files.lexicon.c_str(), false, SPELLER_LEXICON_MAIN, SPELLER_LANGUAGE_BASQUE};
  LexInfoRecord info{};
  const CheckInputRecord input{u"etxaa", &info.handle, 5, 1, SPELLER_STATE_NEW, 0, 5};
  LinkedHost buffers;
  SpellerId id = 0;

  std::optional<FailingAllocation> failure(std::in_place, first, last);
  library.SpellerInit(&id, &init);
  library.SpellerOpenLex(id, &open, &info);
  library.SpellerCheck(id, SPELLER_CMD_SUGGEST, &input, &buffers.result);
  const bool happened = failure->happened();
  failure.reset();

  // The first session is still open, so this one gets whatever that has left of the networks.
  Session session(library);
  EXPECT_EQ(session.Open(files.lexicon, SPELLER_LEXICON_MAIN).error, SPELLER_OK);
  EXPECT_EQ(session.Suggest(u"etxaa"), Words{u"etxea"});
  return happened;
}

TEST_F(OutOfMemory, AnyAllocationOfANewlyLoadedLibraryMayFail) {
  constexpr int kNotReached = 77;
  const Files files;
  const Library library;
  const auto start = [&](int first, int last) {
    const int status = WaitFor(StartChild([&] {
      if (!StartWithFailures(library, files, first, last) && !HasFailure()) _exit(kNotReached);
      return true;
    }));
    if (WEXITSTATUS(status) == kNotReached) return false;
    EXPECT_EQ(status, 0) << "allocations " << first << " to " << last;
    return true;
  };
  int n = 0;
  for (; !HasFailure() && start(n, n); ++n) start(n, INT_MAX);
  EXPECT_GT(n, 0);
  std::printf("%d processes ran out of memory\n", 2 * n);
}

}  // namespace
}  // namespace test
