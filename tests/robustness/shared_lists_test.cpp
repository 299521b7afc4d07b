// Lists in places that others reach too: a team's folder that other users may write, a file that another user
// may read, a file system without locks, a file that someone made huge.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>

#include "tests/robustness/linked_host.h"
#include "tests/robustness/lock_refusal.h"
#include "tests/support/posix/users.h"
#include "tests/support/system.h"
#include "tests/xfbase/failing_allocation.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

constexpr std::string_view kListBytes = "#LID1069\r\nzizare|{mota:3}\r\n";

// One process tells another that it may go on.
class Signal {
 public:
  Signal() {
    if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() {
    close(ends_[0]);
    close(ends_[1]);
  }

  void Give() const { EXPECT_EQ(write(ends_[1], "!", 1), 1); }
  bool Wait() const {
    char byte = 0;
    return read(ends_[0], &byte, 1) == 1;
  }

 private:
  int ends_[2];
};

// Starts a child that takes the flock `operation` on the file and holds it until `release` is given, and
// returns it once the lock is held. The child first becomes someone else where `become` says how.
int StartLockHolder(
    const fs::path& file, int operation, const Signal& release,
    const std::function<bool()>& become = [] { return true; }) {
  const Signal held;
  const int child = StartChild([&] {
    const bool became = become();
    const int descriptor = became ? open(file.c_str(), O_RDONLY) : -1;
    const bool taken = descriptor >= 0 && flock(descriptor, operation) == 0;
    held.Give();
    return taken && release.Wait();
  });
  EXPECT_TRUE(held.Wait());
  return child;
}

struct Change {
  const char* name;
  SpellerError (*make)(const LinkedHost& host, LexiconHandle list);
};

constexpr Change kChanges[] = {
    {"add",
     [](const LinkedHost& host, LexiconHandle list) { return SpellerAddUdr(host.id, list, u"ipurtargi"); }},
    {"delete",
     [](const LinkedHost& host, LexiconHandle list) { return SpellerDelUdr(host.id, list, u"zizare"); }},
    {"clear", [](const LinkedHost& host, LexiconHandle list) { return SpellerClearUdr(host.id, list); }},
};

TEST(SharedLists, WhereTheFileSystemKeepsNoLocksTheyAreChangedWithoutAndThatIsSaidOnce) {
  const Files files;
  const LockRefusal refusal(files.folder.path());
  testing::internal::CaptureStderr();
  {
    LinkedHost host(files);
    for (const Change& change : kChanges)
      EXPECT_EQ(change.make(host, host.dictionary()), SPELLER_OK) << change.name;
    EXPECT_EQ(SpellerAddUdr(host.id, host.dictionary(), u"ipurtargi"), SPELLER_OK);
    EXPECT_EQ(files.WordsInDictionary(), WordSet{u"ipurtargi"});
    const std::u16string made = (files.folder / "new.dic").u16string();
    const LexOpenRecord open{made.c_str(), true, SPELLER_LEXICON_EXCLUSION, SPELLER_LANGUAGE_BASQUE};
    LexInfoRecord info{};
    EXPECT_EQ(SpellerOpenLex(host.id, &open, &info), SPELLER_OK) << "a new list";
    EXPECT_EQ(SpellerAddUdr(host.id, info.handle, u"beste"), SPELLER_OK);
    EXPECT_EQ(ReadFile(files.folder / "new.dic"), "\xFF\xFE" + std::string("b\0e\0s\0t\0e\0\r\0\n\0", 14));
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, testing::HasSubstr("keeps no file locks"));
  EXPECT_EQ(said.find("keeps no file locks"), said.rfind("keeps no file locks")) << said;
}

// A team's list in a folder that the attacker may write too. Between two calls of the victim's, the attacker
// puts a link to a private file of the victim's in the place of the list, or of its folder.
TEST(SharedLists, AnotherUserWhoMayWriteTheirFolderCannotSendOurChangesToOurOtherFiles) {
  if (!IsRoot()) GTEST_SKIP() << "only root can run processes as two other users";
  const uid_t victim = UnusedUserId(2101);
  const uid_t attacker = UnusedUserId(victim + 1);
  const Files files;
  const TempFolder victim_home;
  const fs::path secret = victim_home / "user.dic";
  const fs::path team = files.folder / "team";
  const fs::path list = team / "user.dic";
  fs::permissions(files.folder.path(), fs::perms::all);
  ASSERT_EQ(chown(victim_home.path().c_str(), victim, victim), 0);

  const std::pair<const char*, std::function<void()>> swaps[] = {
      {"the list",
       [&] {
         fs::remove(list);
         fs::create_symlink(secret, list);
       }},
      {"its folder",
       [&] {
         fs::rename(team, files.folder / "old-team");
         fs::create_symlink(victim_home.path(), team);
       }},
  };
  for (const auto& [swapped, swap] : swaps) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(testing::Message() << change.name << " after a swap of " << swapped);
      fs::remove_all(team);
      fs::remove_all(files.folder / "old-team");
      fs::create_directory(team);
      fs::permissions(team, fs::perms::all);
      victim_home.Write("user.dic", "secret\n");
      files.folder.Write("team/user.dic", std::string(kListBytes));
      for (const fs::path& own : {secret, list}) ASSERT_EQ(chown(own.c_str(), victim, victim), 0);

      const Signal opened;
      const Signal swapped_in;
      const int child = StartChild([&] {
        ForgetLibraryState();
        if (!BecomeUser(victim, victim_home.path())) return false;
        LinkedHost host;
        LexiconHandle handle = 0;
        const bool ready = host.Init() == SPELLER_OK && host.OpenMain(files) == SPELLER_OK &&
                           host.Open(list.u16string(), SPELLER_LEXICON_USER, handle) == SPELLER_OK;
        opened.Give();
        if (!ready || !swapped_in.Wait()) return false;
        // The check of access finds the list as a change would, and refuses it before anything is done.
        return change.make(host, handle) == SPELLER_ERR_FILE_ACCESS;
      });
      ASSERT_TRUE(opened.Wait());
      EXPECT_TRUE(RunAsUser(attacker, [&] {
        swap();
        return true;
      }));
      swapped_in.Give();
      EXPECT_EQ(WaitFor(child), 0) << "the change was not refused";
      EXPECT_EQ(ReadFile(secret), "secret\n");
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(files.folder.path())) {
        if (!entry.is_symlink() && entry.is_regular_file()) {
          EXPECT_THAT(ReadFile(entry.path()), testing::Not(testing::HasSubstr("secret")));
        }
      }
    }
  }
}

// What another user who may only read a list can do with it: lock the file, lock bytes of it, and lock the
// drafts of its rewrites once they have the list's mode.
struct ReaderHold {
  const char* what;
  bool (*take)(int file);
  std::chrono::milliseconds longest_open;
  bool changes_go_on;
};

// A record lock of the given type on every byte, where nobody else has one that meets it.
bool LockEveryByte(int file, short type) {
  struct flock every {};
  every.l_type = type;
  every.l_whence = SEEK_SET;
  return fcntl(file, F_SETLK, &every) == 0;
}

bool LockEveryByteForReading(int file) { return LockEveryByte(file, F_RDLCK); }

// A file readable by others can be locked by them, but only its changes wait for them, and only for its lock:
// no lock that needs no more than read access holds anyone back.
TEST(SharedLists, AnotherUserWhoMayReadTheListHoldsUpNoOpenAndAChangeOnlyByItsLock) {
  if (!IsRoot()) GTEST_SKIP() << "only root can run a process as another user";
  using namespace std::chrono_literals;
  const ReaderHold holds[] = {
      {"the file's lock", [](int file) { return flock(file, LOCK_EX) == 0; }, 3s, false},
      {"a read lock on every byte", LockEveryByteForReading, 500ms, true},
  };
  const uid_t reader = UnusedUserId(2201);
  for (const auto& [what, take, longest_open, changes_go_on] : holds) {
    SCOPED_TRACE(what);
    const Files files;
    const TempFolder reader_home;
    ASSERT_EQ(chown(reader_home.path().c_str(), reader, reader), 0);
    fs::permissions(files.folder.path(),
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(files.dictionary, fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::others_read | fs::perms::group_read);
    const Signal locked;
    const Signal done;
    const int child = StartChild([&] {
      if (!BecomeUser(reader, reader_home.path())) return false;
      const int file = open(fs::path(files.dictionary).c_str(), O_RDONLY);
      const bool taken = file >= 0 && take(file);
      locked.Give();
      return taken && done.Wait();
    });
    ASSERT_TRUE(locked.Wait());
    LinkedHost host;
    ASSERT_EQ(host.Init(), SPELLER_OK);
    ASSERT_EQ(host.OpenMain(files), SPELLER_OK);
    const auto timed = [](const char* call, std::chrono::milliseconds longest, const auto& make) {
      const auto start = steady_clock::now();
      EXPECT_EQ(make(), SPELLER_OK) << call;
      EXPECT_LT(steady_clock::now() - start, longest) << call;
    };
    timed("open", longest_open, [&] { return host.OpenDictionary(files); });
    EXPECT_EQ(host.ListedWords(), WordSet{u"zizare"});
    if (changes_go_on) {
      for (const Change& change : kChanges) {
        timed(change.name, longest_open, [&] { return change.make(host, host.dictionary()); });
      }
    }
    done.Give();
    EXPECT_EQ(WaitFor(child), 0);
  }
}

// Lets other users read the list and the names in its folder: a list as a team shares it.
void LetOthersReadTheList(const Files& files) {
  constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  constexpr fs::perms kSearchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(files.folder.path(), kReadable | kSearchable | fs::perms::owner_write);
  fs::permissions(files.dictionary, kReadable | fs::perms::owner_write);
}

// A change that meets another user's lock waits for it without the user's turn, so that the user's other
// processes go on as if nothing waited, and answers as a file that cannot be opened when the wait runs out.
TEST(SharedLists, AnotherUsersLockOnAListHoldsUpNoOtherCallOfTheUsersProcesses) {
  if (!IsRoot()) GTEST_SKIP() << "only root can run a process as another user";
  using namespace std::chrono_literals;
  constexpr auto kMeasured = 3s;
  constexpr auto kPause = 20ms;
  const uid_t reader = UnusedUserId(2601);
  const Files files;
  const TempFolder reader_home;
  const TempFolder results;
  ASSERT_EQ(chown(reader_home.path().c_str(), reader, reader), 0);
  LetOthersReadTheList(files);
  LinkedHost host(files);
  const Signal done;
  const int holder = StartLockHolder(files.dictionary, LOCK_SH, done,
                                     [&] { return BecomeUser(reader, reader_home.path()); });
  const Signal measuring;
  const int neighbour = StartChild([&] {
    ForgetLibraryState();
    SpellerVersionRecord version{};
    steady_clock::duration longest{};
    measuring.Give();
    for (const auto end = steady_clock::now() + kMeasured; steady_clock::now() < end;) {
      const auto start = steady_clock::now();
      if (SpellerVersion(&version) != SPELLER_OK) return false;
      longest = std::max(longest, steady_clock::now() - start);
      std::this_thread::sleep_for(kPause);
    }
    results.Write("longest",
                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    return true;
  });
  ASSERT_TRUE(measuring.Wait());
  EXPECT_EQ(SpellerDelUdr(host.id, host.dictionary(), u"zizare"), SPELLER_ERR_FILE_ACCESS);
  EXPECT_EQ(WaitFor(neighbour), 0);
  const long longest_ms = std::stol("0" + ReadFile(results / "longest"));
  std::printf("the longest call of another process took %ld ms\n", longest_ms);
  EXPECT_LT(longest_ms, 500);
  done.Give();
  EXPECT_EQ(WaitFor(holder), 0);
  EXPECT_EQ(files.DictionaryBytes(), kListBytes);
  EXPECT_EQ(host.ListedWords(), WordSet{u"zizare"});
}

// While a change waits for another's lock, the host's other threads have their turns, and may close the list
// or end the session that the change was given; it finds that out once it has its turn again.
TEST(SharedLists, AChangeThatWaitedFindsWhatTheOtherCallsClosedMeanwhile) {
  using namespace std::chrono_literals;
  struct Case {
    const char* closed;
    SpellerError (*close)(const LinkedHost& host);
    SpellerError answer;
  };
  const Case cases[] = {
      {"the list", [](const LinkedHost& host) { return SpellerCloseLex(host.id, host.dictionary(), 0); },
       SPELLER_ERR_INVALID_LEXICON},
      {"the session", [](const LinkedHost& host) { return SpellerTerminate(host.id, 0); },
       SPELLER_ERR_INVALID_ID},
  };
  for (const auto& [closed, close, answer] : cases) {
    SCOPED_TRACE(closed);
    const Files files;
    LinkedHost host(files);
    const Signal closed_it;
    const int holder = StartLockHolder(files.dictionary, LOCK_EX, closed_it);
    std::thread hosts_thread([&] {
      std::this_thread::sleep_for(200ms);
      const auto start = steady_clock::now();
      EXPECT_EQ(close(host), SPELLER_OK);
      EXPECT_LT(steady_clock::now() - start, 100ms) << "the close waited for the change";
      closed_it.Give();
    });
    EXPECT_EQ(SpellerDelUdr(host.id, host.dictionary(), u"zizare"), answer);
    hosts_thread.join();
    EXPECT_EQ(WaitFor(holder), 0);
    EXPECT_EQ(files.DictionaryBytes(), kListBytes);
    if (answer == SPELLER_ERR_INVALID_ID) host.id = 0;
  }
}

// A second word added to a session whose add waits for another's lock meets the busy mark, and waits for it
// without the turn too.
TEST(SharedLists, AnAddThatMeetsTheMarkOfAWaitingAddWaitsWithoutTheTurn) {
  using namespace std::chrono_literals;
  const Files files;
  LinkedHost host(files);
  const Signal done;
  const int holder = StartLockHolder(files.dictionary, LOCK_EX, done);
  std::thread waiting_add(
      [&] { EXPECT_EQ(SpellerAddUdr(host.id, host.dictionary(), u"ipurtargi"), SPELLER_OK); });
  std::this_thread::sleep_for(100ms);
  std::thread second_add([&] {
    const LexiconHandle ignored = SpellerBuiltinUdr(host.id, SPELLER_LIST_IGNORE_ALWAYS);
    EXPECT_EQ(SpellerAddUdr(host.id, ignored, u"beste"), SPELLER_ERR_BUSY);
  });
  std::this_thread::sleep_for(300ms);
  SpellerVersionRecord version{};
  const auto start = steady_clock::now();
  EXPECT_EQ(SpellerVersion(&version), SPELLER_OK);
  EXPECT_LT(steady_clock::now() - start, 100ms) << "a call waited for the busy mark";
  second_add.join();
  done.Give();
  waiting_add.join();
  EXPECT_EQ(WaitFor(holder), 0);
  EXPECT_EQ(files.WordsInDictionary(), (WordSet{u"ipurtargi", u"zizare"}));
}

// The number of a descriptor of ours that gives the file, once one does.
std::optional<int> DescriptorOf(const fs::path& file, steady_clock::duration patience) {
  struct stat wanted {};
  if (stat(file.c_str(), &wanted) != 0) return std::nullopt;
  for (const auto end = steady_clock::now() + patience; steady_clock::now() < end;) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      const int descriptor = std::stoi(entry.path().filename().string());
      struct stat status {};
      if (fstat(descriptor, &status) == 0 && status.st_ino == wanted.st_ino && status.st_dev == wanted.st_dev)
        return descriptor;
    }
  }
  return std::nullopt;
}

struct stat StatusOf(const fs::path& file) {
  struct stat status {};
  stat(file.c_str(), &status);
  return status;
}

// Takes one where nobody else has one.
bool HasRecordLock(int file) { return LockEveryByte(file, F_WRLCK); }

// A host that closes descriptors that it does not know and opens its own may get the number of the list's.
// The library then leaves the descriptor alone, and the host keeps its file and its locks.
TEST(SharedLists, AHostsFileUnderTheNumberOfTheListsDescriptorKeepsItsLocks) {
  for (const Change& change : {kChanges[0], kChanges[1]}) {
    SCOPED_TRACE(change.name);
    const Files files;
    const fs::path own = files.folder.Write("own.txt", "the host's");
    LinkedHost host(files);
    const Signal swapped;
    const int holder = StartLockHolder(files.dictionary, LOCK_EX, swapped);
    int number = -1;
    int host_file = -1;
    std::thread hosts_thread([&] {
      const std::optional list = DescriptorOf(files.dictionary, std::chrono::seconds(5));
      const int file = open(own.c_str(), O_RDWR | O_CLOEXEC);
      if (list && file >= 0 && flock(file, LOCK_EX) == 0 && HasRecordLock(file) && dup2(file, *list) == *list)
        number = *list;
      // Closing it would end the record lock, which is the process's.
      host_file = file;
      swapped.Give();
    });
    EXPECT_EQ(change.make(host, host.dictionary()), SPELLER_OK);
    hosts_thread.join();
    EXPECT_EQ(WaitFor(holder), 0);
    ASSERT_GE(number, 0) << "the host found no descriptor of the list";
    struct stat status {};
    ASSERT_EQ(fstat(number, &status), 0) << "the host's descriptor was closed";
    EXPECT_EQ(status.st_ino, StatusOf(own).st_ino);
    // Read through the descriptor: closing another of the file would end the host's record lock.
    char bytes[64] = {};
    const ssize_t read = pread(number, bytes, sizeof bytes, 0);
    EXPECT_EQ(std::string_view(bytes, std::max<ssize_t>(read, 0)), "the host's");
    const int checker = StartChild([&] {
      const int file = open(own.c_str(), O_RDWR);
      return file >= 0 && flock(file, LOCK_EX | LOCK_NB) != 0 && !HasRecordLock(file);
    });
    EXPECT_EQ(WaitFor(checker), 0) << "the host lost a lock of its file";
    close(number);
    close(host_file);
  }
}

// Watches the folder, and takes a shared lock on each draft as soon as it may open it, for as long as the
// draft is there.
bool LockEveryDraft(const fs::path& folder) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return false;
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t length = read(watch, events, sizeof events);
    if (length <= 0) return false;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0 || !std::string_view(event->name).starts_with(".tzelko2-")) continue;
      const fs::path draft = folder / event->name;
      // Busy, so as to lose no time.
      int file = -1;
      while ((file = open(draft.c_str(), O_RDONLY | O_NONBLOCK)) < 0 && errno == EACCES) continue;
      if (file < 0) continue;
      if (flock(file, LOCK_SH | LOCK_NB) == 0) {
        while (fs::exists(draft)) continue;
      }
      close(file);
    }
  }
}

// Until a draft is locked, a reader who could open it could take its lock first.
TEST(SharedLists, AnotherUserWhoMayReadTheListCannotHoldUpItsRewrites) {
  if (!IsRoot()) GTEST_SKIP() << "only root can run a process as another user";
  constexpr int kRounds = 20;
  const uid_t reader = UnusedUserId(2301);
  const Files files;
  const TempFolder reader_home;
  ASSERT_EQ(chown(reader_home.path().c_str(), reader, reader), 0);
  LetOthersReadTheList(files);
  const Signal watching;
  const int child = StartChild([&] {
    if (!BecomeUser(reader, reader_home.path())) return false;
    watching.Give();
    return LockEveryDraft(files.folder.path());
  });
  ASSERT_TRUE(watching.Wait());
  {
    LinkedHost host(files);
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(SpellerAddUdr(host.id, host.dictionary(), u"ipurtargi"), SPELLER_OK) << round;
      EXPECT_EQ(SpellerDelUdr(host.id, host.dictionary(), u"ipurtargi"), SPELLER_OK) << round;
    }
  }
  kill(child, SIGKILL);
  WaitFor(child);
  EXPECT_EQ(files.WordsInDictionary(), WordSet{u"zizare"});
}

// Where no new file can take the list's place, the list is written in place.
struct Place {
  const char* what;
  uid_t folder_owner;
  mode_t folder_mode;
  mode_t list_mode;
  uid_t changer;
  bool second_name;
};

// A member who may write a team's list in a sticky folder may not put another file in its place, nor may the
// owner of a list in a folder that the owner may not write; and a new file would take only one of the names
// of a list that has two. Such a list keeps its owner, its mode and its names.
TEST(SharedLists, ChangesGoThroughWhereNoNewFileCanTakeTheListsPlace) {
  if (!IsRoot()) GTEST_SKIP() << "only root can run processes as other users";
  const uid_t owner = UnusedUserId(2401);
  const uid_t member = UnusedUserId(owner + 1);
  constexpr mode_t kReadByAll = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  constexpr mode_t kOpenToAll = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
  const Place places[] = {
      {"a sticky team folder of another member's", owner, S_ISVTX | ACCESSPERMS, DEFFILEMODE, member, false},
      {"a folder that the list's owner may not write", 0, kOpenToAll, kReadByAll, owner, false},
      {"a second name", owner, kOpenToAll, kReadByAll, owner, true},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    const Files files;
    fs::permissions(files.folder.path(),
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const fs::path team = files.folder / "team";
    fs::create_directory(team);
    const fs::path list = files.folder.Write("team/user.dic", std::string(kListBytes));
    const fs::path other_name = team / "other.dic";
    if (place.second_name) fs::create_hard_link(list, other_name);
    ASSERT_EQ(chown(list.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(list.c_str(), place.list_mode), 0);
    ASSERT_EQ(chown(team.c_str(), place.folder_owner, place.folder_owner), 0);
    ASSERT_EQ(chmod(team.c_str(), place.folder_mode), 0);
    const TempFolder home;
    ASSERT_EQ(chown(home.path().c_str(), place.changer, place.changer), 0);

    const int child = StartChild([&] {
      ForgetLibraryState();
      if (!BecomeUser(place.changer, home.path())) return false;
      LinkedHost host;
      LexiconHandle handle = 0;
      if (host.Init() != SPELLER_OK || host.OpenMain(files) != SPELLER_OK ||
          host.Open(list.u16string(), SPELLER_LEXICON_USER, handle) != SPELLER_OK) {
        return false;
      }
      const std::pair<const Change&, const char*> steps[] = {
          {kChanges[0], "#LID1069\r\nzizare|{mota:3}\r\nipurtargi|{mota:3}\r\n"},
          {kChanges[1], "#LID1069\r\nipurtargi|{mota:3}\r\n"},
          {kChanges[2], "#LID1069\r\n"},
      };
      for (const auto& [change, bytes] : steps) {
        EXPECT_EQ(change.make(host, handle), SPELLER_OK) << change.name;
        EXPECT_EQ(ReadFile(list), bytes) << change.name;
      }
      return true;
    });
    EXPECT_EQ(WaitFor(child), 0);
    struct stat status {};
    ASSERT_EQ(stat(list.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_mode & ALLPERMS, place.list_mode);
    if (place.second_name) {
      EXPECT_TRUE(fs::equivalent(list, other_name));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(team), {}), place.second_name ? 2 : 1)
        << "a draft was left behind";
  }
}

// Such a link could lead the changes to any file, so the list behind it is one that cannot be opened, and not
// one whose content is invalid.
TEST(SharedLists, AListBehindAnotherUsersLinkIsOneThatCannotBeOpened) {
  if (!IsRoot()) GTEST_SKIP() << "only root can make a link as another user";
  const Files files;
  const fs::path link = files.folder / "link.dic";
  fs::create_symlink(fs::path(files.dictionary), link);
  const uid_t other = UnusedUserId(2501);
  ASSERT_EQ(lchown(link.c_str(), other, other), 0);
  LinkedHost host;
  ASSERT_EQ(host.Init(), SPELLER_OK);
  ASSERT_EQ(host.OpenMain(files), SPELLER_OK);
  const std::u16string path = link.u16string();
  for (const bool create : {false, true}) {
    const LexOpenRecord open{path.c_str(), create, SPELLER_LEXICON_USER, SPELLER_LANGUAGE_BASQUE};
    LexInfoRecord info{};
    EXPECT_EQ(SpellerOpenLex(host.id, &open, &info), SPELLER_ERR_FILE_ACCESS) << create;
    EXPECT_EQ(info.handle, 0U) << create;
  }
  EXPECT_EQ(files.DictionaryBytes(), kListBytes);
}

// Whoever may write a list can make it a sparse file of any size at no cost to themselves.
TEST(SharedLists, AHugeListCostsNoMoreMemoryThanWhatIsKeptOfIt) {
  constexpr off_t kHugeSize = 16 << 20;
  constexpr std::size_t kMostBytes = 1 << 20;
  const Files files;
  LinkedHost host;
  ASSERT_EQ(host.Init(), SPELLER_OK);
  ASSERT_EQ(host.OpenMain(files), SPELLER_OK);
  ASSERT_EQ(truncate(fs::path(files.dictionary).c_str(), kHugeSize), 0);
  const auto cost = [&](const char* name, const std::function<SpellerError()>& call) {
    SCOPED_TRACE(name);
    const FailingAllocation count(INT_MAX, INT_MAX);
    EXPECT_EQ(call(), SPELLER_OK);
    EXPECT_LE(count.bytes(), kMostBytes);
  };
  cost("open", [&] { return host.OpenDictionary(files); });
  for (const Change& change : kChanges)
    cost(change.name, [&] { return change.make(host, host.dictionary()); });
  EXPECT_EQ(host.ListedWords(), WordSet{});
}

// Nor more time, nor more disk: each call reads no further than a list can reach, and a rewrite writes no
// more than what it read. The words before the hugeness are kept, and so is the one added.
TEST(SharedLists, AHugeListCostsNoMoreTimeOrDiskThanWhatIsKeptOfIt) {
  constexpr std::string_view kWords = "#LID1069\r\nzizare|{mota:3}\r\nhaize|{mota:3}\r\n";
  constexpr auto kLongestCall = std::chrono::seconds(1);
  constexpr std::uintmax_t kMostBytesLeft = 4096;
  const std::pair<const char*, std::function<bool(const fs::path&)>> hugenesses[] = {
      {"a hole of 2 GB", [](const fs::path& path) { return truncate(path.c_str(), off_t{2} << 30) == 0; }},
      {"blank lines, and a word after them",
       [](const fs::path& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << std::string(4 << 20, '\n') << "gero\r\n";
         return true;
       }},
  };
  const std::pair<Change, WordSet> changes[] = {
      {kChanges[0], {u"haize", u"ipurtargi", u"zizare"}},
      {kChanges[1], {u"haize"}},
      {kChanges[2], {}},
  };
  for (const auto& [hugeness, make_huge] : hugenesses) {
    for (const auto& [made, words_after] : changes) {
      const Change& change = made;
      SCOPED_TRACE(testing::Message() << change.name << " after " << hugeness);
      const Files files;
      files.folder.Write("user.dic", std::string(kWords));
      ASSERT_TRUE(make_huge(files.dictionary));
      LinkedHost host;
      ASSERT_EQ(host.Init(), SPELLER_OK);
      ASSERT_EQ(host.OpenMain(files), SPELLER_OK);
      const auto timed = [&](const char* name, const std::function<SpellerError()>& call) {
        const auto start = steady_clock::now();
        EXPECT_EQ(call(), SPELLER_OK) << name;
        EXPECT_LT(steady_clock::now() - start, kLongestCall) << name;
      };
      timed("open", [&] { return host.OpenDictionary(files); });
      EXPECT_EQ(host.ListedWords(), (WordSet{u"haize", u"zizare"}));
      timed(change.name, [&] { return change.make(host, host.dictionary()); });
      const std::uintmax_t left = fs::file_size(files.dictionary);
      EXPECT_LE(left, kMostBytesLeft);
      if (left <= kMostBytesLeft) {
        EXPECT_EQ(LinkedHost(files).ListedWords(), words_after);
      }
    }
  }
}

// Nothing is done for a word that the list has already, so another process's hold on the file delays nothing.
TEST(SharedLists, AWordThatTheListHasIsAddedAtOnceWhoeverHoldsTheFile) {
  const Files files;
  LinkedHost host(files);
  const Signal done;
  const int child = StartLockHolder(files.dictionary, LOCK_EX, done);
  const auto start = steady_clock::now();
  EXPECT_EQ(SpellerAddUdr(host.id, host.dictionary(), u"Zizare"), SPELLER_OK);
  EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(100));
  done.Give();
  EXPECT_EQ(WaitFor(child), 0);
  EXPECT_EQ(files.DictionaryBytes(), "#LID1069\r\nzizare|{mota:3}\r\n");
}

// Processes that do not share a mutex and change one list all the time: each gets its turns. The list is
// long, so that a rewrite holds it for a while, and another comes as soon as it ends.
TEST(SharedLists, EveryProcessChangingAListGetsItsTurnsInTime) {
  constexpr int kProcesses = 8;
  constexpr auto kDuration = std::chrono::seconds(4);
  const Files files;
  std::string lines(kListBytes);
  for (char first = 'a'; first < 'a' + 26; ++first) {
    for (char second = 'a'; second < 'a' + 26; ++second) lines += std::string(40, first) + second + "\r\n";
  }
  files.folder.Write("user.dic", lines);
  const TempFolder results;
  std::vector<int> children;
  for (int process = 0; process < kProcesses; ++process) {
    children.push_back(StartChild([&, process] {
      ForgetLibraryState();
      SeparateNamedMutexes(process);
      LinkedHost host(files);
      const std::u16string word = u"ipurtargi" + std::u16string(1, static_cast<char16_t>(u'a' + process));
      int changes = 0;
      steady_clock::duration longest{};
      for (const auto end = steady_clock::now() + kDuration; steady_clock::now() < end; ++changes) {
        const auto start = steady_clock::now();
        const SpellerError answer = changes % 2 == 0
                                        ? SpellerAddUdr(host.id, host.dictionary(), word.c_str())
                                        : SpellerDelUdr(host.id, host.dictionary(), word.c_str());
        if (answer != SPELLER_OK) return false;
        longest = std::max(longest, steady_clock::now() - start);
      }
      const auto longest_ms = std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
      results.Write(std::to_string(process), std::to_string(changes) + ' ' + std::to_string(longest_ms));
      return true;
    }));
  }
  for (const int child : children) EXPECT_EQ(WaitFor(child), 0) << "a change failed";
  std::vector<int> counts;
  for (int process = 0; process < kProcesses; ++process) {
    int changes = 0;
    long longest_ms = 0;
    std::istringstream(ReadFile(results / std::to_string(process))) >> changes >> longest_ms;
    std::printf("process %d: %d changes, the longest in %ld ms\n", process, changes, longest_ms);
    EXPECT_LT(longest_ms, 2000);
    counts.push_back(changes);
  }
  EXPECT_GE(4 * std::ranges::min(counts), std::ranges::max(counts)) << "some waited while others went again";
}

}  // namespace
}  // namespace test
