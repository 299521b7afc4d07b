// What another user of the machine can do to our calls by taking names before us: nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <tzelko2/speller.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/posix/users.h"
#include "tests/support/system.h"

namespace test {
namespace {

namespace fs = std::filesystem;

const ChildTask kCallAsTheVictim("call-as-the-victim", []() -> int {
  SpellerVersionRecord version{};
  const SpellerInitRecord init{SPELLER_API_VERSION};
  SpellerId id = 0;
  const bool answered = SpellerVersion(&version) == SPELLER_OK && SpellerInit(&id, &init) == SPELLER_OK &&
                        SpellerTerminate(id, 0) == SPELLER_OK;
  return answered ? EXIT_SUCCESS : EXIT_FAILURE;
});

// Every name under which this or an earlier version kept the mutex, or might be tricked into keeping it.
std::vector<fs::path> NamesToTake(const fs::path& runtime, const fs::path& home, const fs::path& stale) {
  struct Layout {
    pthread_mutex_t mutex;
    bool ready;
  };
  const std::string mapped_object = "Morva_Mutex." + std::to_string(sizeof(Layout));
  const std::string shared_memory =
      "/dev/shm/Morva_Mutex." + std::to_string(geteuid()) + '.' + std::to_string(sizeof(Layout));
  const fs::path temporary = "/tmp/tzelko2-" + std::to_string(geteuid());
  std::vector<fs::path> names = {shared_memory, home / ".tzelko2", stale, temporary,
                                 fs::temp_directory_path() / mapped_object};
  for (const fs::path& folder : {runtime, home / ".tzelko2", stale, temporary}) {
    for (const char* object : {mapped_object.c_str(), "Morva_Mutex.lock"}) names.push_back(folder / object);
  }
  return names;
}

// Makes each name that it may, as a folder when it has no dot in it, open to everyone.
bool TakeNames(const std::vector<fs::path>& names) {
  umask(0);
  for (const fs::path& name : names) {
    if (name.filename().string().find('.', 1) == std::string::npos) {
      mkdir(name.c_str(), ACCESSPERMS);
    } else if (const int object = open(name.c_str(), O_RDWR | O_CREAT, DEFFILEMODE); object >= 0) {
      ftruncate(object, 4096);
      close(object);
    }
  }
  return true;
}

bool CallsAnswer(const char* runtime, const fs::path& home) {
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  setenv("HOME", home.c_str(), 1);
  return RunInChildProcess(kCallAsTheVictim);
}

TEST(OtherUsers, CannotMakeOurCallsFailByTakingNamesFirst) {
  if (!IsRoot()) GTEST_SKIP() << "only root can play another user";
  const TempFolder folder;
  const fs::path runtime = folder / "run";
  const fs::path home = folder / "home";
  // A runtime folder that our variable still names, after it was removed.
  const fs::path stale = folder / "stale";
  fs::create_directory(runtime);
  fs::create_directory(home);
  fs::permissions(runtime, fs::perms::owner_all);
  fs::permissions(folder.path(), fs::perms::all);
  const std::vector<fs::path> names = NamesToTake(runtime, home, stale);
  const std::string saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_home = std::getenv("HOME");

  const uid_t stranger = UnusedUserId(2011);
  ASSERT_TRUE(RunAsUser(stranger, [&] { return TakeNames(names); }));
  ASSERT_EQ(fs::status(stale).permissions(), fs::perms::all) << "the stranger took no name";
  EXPECT_TRUE(CallsAnswer(runtime.c_str(), home));
  EXPECT_TRUE(CallsAnswer(stale.c_str(), home));

  setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  setenv("HOME", saved_home.c_str(), 1);
  for (const fs::path& name : names) {
    if (struct stat status{}; lstat(name.c_str(), &status) == 0 && status.st_uid == stranger)
      fs::remove_all(name);
  }
}

}  // namespace
}  // namespace test
