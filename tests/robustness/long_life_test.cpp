// These load the shared library itself.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <thread>

#include "tests/robustness/linked_host.h"
#include "tests/support/host.h"
#include "tests/support/system.h"

namespace test {
namespace {

// Blind to a sanitizer's heap, where its leak check takes over. That heap is not flat: AddressSanitizer adds
// an exit handler of its own to each of a library's, and those outlast the library.
std::size_t BytesInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// A careless host unloads the library with its session open.
void Cycle(const Files& files, bool careless) {
  const Library library;
  Session session(library);
  ASSERT_EQ(session.Open(files.lexicon, SPELLER_LEXICON_MAIN).error, SPELLER_OK);
  ASSERT_EQ(session.Open(files.dictionary, SPELLER_LEXICON_USER).error, SPELLER_OK);
  ASSERT_TRUE(session.Accepts(u"etxea handia da! zizarea"));
  ASSERT_EQ(session.Suggest(u"etxaa"), Words{u"etxea"});
  // With an id that is none, the session's own clean-up does nothing.
  if (careless) session.id = 0;
}

TEST(LongLife, AThousandLoadsLeaveMemoryDescriptorsAndMappingsFlat) {
  constexpr std::size_t kCycles = 1000;
  const Files files[] = {Files(netwriter::Form::standard), Files(netwriter::Form::compacted)};
  // Freed blocks count as in use while they wait in a thread's cache, so the cycles get a thread that ends.
  const auto run = [&](std::size_t cycles) {
    std::thread([&] {
      for (std::size_t i = 0; i < cycles && !HasFailure(); ++i) Cycle(files[i % 2], i % 4 > 1);
    }).join();
  };
  run(kCycles / 10);
  const std::pair before(DescriptorCount(), FileMappingCount());
  const std::size_t bytes_before = BytesInUse();
  run(kCycles);
  // Each cycle loads a copy of its own, so one that stayed loaded would show among the mappings.
  EXPECT_EQ(std::pair(DescriptorCount(), FileMappingCount()), before);
  // The smallest block leaked once in four cycles would be more than this.
  EXPECT_LT(BytesInUse(), bytes_before + 4 * kCycles);
  std::printf("%zu bytes in use before, %zu after\n", bytes_before, BytesInUse());
}

// Registered before the library is loaded, the handler runs after whatever the library has registered.
const ChildTask kExitWhileBusy("exit-while-busy", []() -> int {
  static Session* session = nullptr;
  static std::filesystem::path library_folder;
  std::atexit([] {
    std::filesystem::remove_all(library_folder);
    if (!session->Accepts(u"etxea")) _exit(1);
  });
  const auto* library = new Library;
  library_folder = library->folder.path();
  session = new Session(*library);
  session->Open(Files(netwriter::Form::standard).lexicon, SPELLER_LEXICON_MAIN);
  std::thread([] {
    while (true) session->Verify(u"etxea handia etxaa");
  }).detach();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::exit(0);
});

TEST(LongLife, AHostMayCheckFromItsExitHandlersAndFromThreadsThatOutliveThem) {
  for (int run = 0; run < 10; ++run) {
    EXPECT_TRUE(RunInChildProcess(kExitWhileBusy));
    // The thread may have died holding the mutex.
    LinkedHost().Init();
  }
}

// A handler that is registered while the program's destructors run comes after those of every library.
void (*last_exit_handler)(int, void*) = nullptr;
[[gnu::destructor]] void RegisterLastExitHandler() {
  if (last_exit_handler) on_exit(last_exit_handler, nullptr);
}

const ChildTask kCallAfterCleanUp("call-after-clean-up", []() -> int {
  static const auto* library = new Library;
  static auto* old_session = new Session(*library);
  old_session->Open(Files().lexicon, SPELLER_LEXICON_MAIN);
  last_exit_handler = [](int, void*) {
    std::filesystem::remove_all(library->folder.path());
    if (old_session->Verify(u"etxea").error != SPELLER_ERR_INVALID_ID) _exit(1);
    Session session(*library);
    session.Open(Files().lexicon, SPELLER_LEXICON_MAIN);
    _exit(session.Accepts(u"etxea") ? 0 : 1);
  };
  return 1;
});

TEST(LongLife, CallsAfterTheLibrarysOwnCleanUpAtExitAreAnswered) {
  EXPECT_TRUE(RunInChildProcess(kCallAfterCleanUp));
}

}  // namespace
}  // namespace test
