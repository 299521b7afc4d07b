// Hosts written in C, under a limit on their address space, that run out of memory inside a check.

#include <gmock/gmock.h>
#include <tzelko2/speller.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/lexicon.h"
#include "tests/support/module.h"
#include "tests/support/system.h"

namespace test {
namespace {

using testing::AnyOf;
using testing::Eq;

constexpr int kLetters = 16;
const std::string kHead(50, 'b');

// Network b takes a word of a's for a compound of the common noun kHead and one in which every a stands for
// any of xxx, yyy and zzz: a word of n a's has 3^n analyses, of which none can be ruled out before its end.
// Being long, they take more memory than the table that holds them, so that when memory runs out, the small
// allocations fail too. The dictionary has the keys of "aa" and of the word of kLetters a's.
class CHost : public testing::Test {
 protected:
  CHost() {
    WriteLexicons(folder_.path(), {});
    folder_.Write("Tzelko2b.lex", ManyWaysNetwork());
    folder_.Write("user.dic", "#LID1069\r\n" + kHead + "|{mota:3}\r\nxxxxxx|{mota:3}\r\n" +
                                  std::string(3 * kLetters, 'x') + "|{mota:3}\r\n");
  }

  struct Run {
    std::string host;
    int status;
    std::string output;
  };

  // Runs both hosts, which check the words in the given thread, "main" or "other".
  std::vector<Run> RunHosts(const char* thread, const std::string& words) const {
    std::vector<Run> runs;
    const std::filesystem::path bin = ProgramPath().parent_path();
    for (const char* host : {"tzelko2_c_host", "tzelko2_c_host_loading"}) {
      const std::string command = "'" + (bin / host).string() + "' '" + (bin / kLibraryFileName).string() +
                                  "' '" + (folder_ / "Tzelko2.lex").string() + "' '" +
                                  (folder_ / "user.dic").string() + "' " + thread + ' ' + words;
      Run& run = runs.emplace_back(Run{host + std::string(" in the ") + thread + " thread", -1, {}});
      std::FILE* const pipe = popen(command.c_str(), "r");
      if (!pipe) continue;
      char line[64];
      while (std::fgets(line, sizeof line, pipe)) run.output += line;
      run.status = pclose(pipe);
    }
    return runs;
  }

  static std::string Line(SpellerError answer, SpellerStatus status = SPELLER_STATUS_NO_ERRORS) {
    return std::to_string(answer) + ' ' + std::to_string(status) + '\n';
  }

 private:
  static std::string ManyWaysNetwork() {
    netwriter::Network network;
    const std::u16string head(kHead.begin(), kHead.end());
    const netwriter::StateId tail =
        network.AddPath(netwriter::kStart, netwriter::Pair(u"3" + head + u"+-+3", u""));
    network.states[tail].final = true;
    for (const char16_t* letter : {u"x", u"y", u"z"}) {
      const netwriter::StateId last =
          network.AddPath(tail, netwriter::Pair(std::u16string(2, *letter), u"a"));
      network.AddArc(last, {letter, netwriter::kEpsilon}, tail);
    }
    return netwriter::File(network, netwriter::Form::compacted);
  }

  TempFolder folder_;
};

// A host without a C++ runtime of its own would have the runtime's record of a thread's exceptions made at
// the thread's first exception, by a loader that ends the process when it cannot. The host takes all the
// memory that it can get before the check, so the first exception is the library's first in the thread.
TEST_F(CHost, ACheckWithoutMemoryComesBackInEveryThread) {
  for (const char* thread : {"main", "other"}) {
    for (const Run& run : RunHosts(thread, "!aa aa")) {
      EXPECT_EQ(run.status, 0) << run.host;
      EXPECT_THAT(run.output, AnyOf(Eq(Line(SPELLER_ERR_BAD_ARGUMENT) + Line(SPELLER_OK)),
                                    Eq(Line(SPELLER_OK, SPELLER_STATUS_UNKNOWN_WORD) + Line(SPELLER_OK))))
          << run.host;
    }
  }
}

// All the analyses of the long word would take more memory than there is; the verdict needs one at a time,
// and the first passes.
TEST_F(CHost, AWordWhoseAnalysesWouldExhaustMemoryIsJudgedOneAnalysisAtATime) {
  for (const Run& run : RunHosts("other", "aa " + std::string(kLetters, 'a'))) {
    EXPECT_EQ(run.status, 0) << run.host;
    EXPECT_EQ(run.output, Line(SPELLER_OK) + Line(SPELLER_OK)) << run.host;
  }
}

}  // namespace
}  // namespace test
