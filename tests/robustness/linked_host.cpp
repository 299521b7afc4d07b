/*
 * Drives the library's exports through a session with two lexicons, which are opened after the
 * session and closed before it. Files supplies the folder, networks and dictionary for it. The
 * free functions count this process's descriptors and mappings, and run work in forked children
 * whose success comes back as an exit status.
 */
#include "tests/robustness/linked_host.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "speller/add_word_dialog.h"
#include "speller/library_state.h"
#include "tests/support/host.h"
#include "tests/support/lexicon.h"

// Answers the library's question with the index of the first choice, so adding a word never waits
// for a person.
std::optional<std::size_t> speller::AskForType(Text, std::span<const TypeChoice>) { return 0; }

namespace test {

// The folder is declared first and so exists before the files are written into it.
Files::Files(netwriter::Form form)
    : lexicon(WriteLexicons(folder.path(), {u"etxea", u"handia", u"da"}, form).u16string()),
      dictionary((folder / "user.dic").u16string()) {
  ResetDictionary();
}

void Files::ResetDictionary() const { folder.Write("user.dic", "#LID1069\r\nzizare|{mota:3}\r\n"); }

WordSet Files::WordsInDictionary() const {
  WordSet words;
  std::istringstream lines(DictionaryBytes());
  for (std::string line; std::getline(lines, line);) {
    // Keeps what precedes the bar, so "zizare|{mota:3}" gives zizare. Each byte becomes one
    // character, which holds for ASCII words only.
    if (!line.starts_with('#')) words.emplace(line.begin(), std::ranges::find(line, '|'));
  }
  return words;
}

LinkedHost::LinkedHost(const Files& files) {
  EXPECT_EQ(Init(), SPELLER_OK);
  EXPECT_EQ(OpenMain(files), SPELLER_OK);
  EXPECT_EQ(OpenDictionary(files), SPELLER_OK);
}

LinkedHost::~LinkedHost() {
  for (const LexiconHandle lexicon : lexicons) {
    // A handle of 0 was never opened, as when a test calls only Init.
    if (lexicon != 0) SpellerCloseLex(id, lexicon, 0);
  }
  if (id != 0) SpellerTerminate(id, 0);
}

SpellerError LinkedHost::Init() {
  const SpellerInitRecord init{SPELLER_API_VERSION};
  return SpellerInit(&id, &init);
}

SpellerError LinkedHost::Open(const std::u16string& path, std::uint32_t type, LexiconHandle& handle) const {
  const LexOpenRecord open{path.c_str(), false, type, SPELLER_LANGUAGE_BASQUE};
  LexInfoRecord info{};
  const SpellerError answer = SpellerOpenLex(id, &open, &info);
  // Taken whatever the answer: the record starts zeroed, so a call that fills in nothing leaves 0,
  // which the destructor skips.
  handle = info.handle;
  return answer;
}

SpellerError LinkedHost::Check(std::uint32_t command, std::u16string_view text) {
  const auto length = static_cast<std::int32_t>(text.size());
  const CheckInputRecord input{text.data(), lexicons, length, 2, SPELLER_STATE_NEW, 0, length};
  return SpellerCheck(id, command, &input, &result);
}

bool LinkedHost::Accepts(std::u16string_view text) {
  // A successful call does not yet mean correct text; the finding is in the status.
  return Check(SPELLER_CMD_VERIFY, text) == SPELLER_OK && result.status == SPELLER_STATUS_NO_ERRORS;
}

WordSet LinkedHost::ListedWords() {
  EXPECT_EQ(SpellerGetListUdr(id, dictionary(), 0, &result), SPELLER_OK);
  const Words words = SplitList(buffer);
  return {words.begin(), words.end()};
}

std::size_t DescriptorCount() {
  // Includes the descriptor that the iterator itself holds open, so only differences between two
  // counts mean anything.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

std::size_t FileMappingCount() {
  std::ifstream maps("/proc/self/maps");
  std::size_t count = 0;
  for (std::string line; std::getline(maps, line);) count += line.find('/') != std::string::npos;
  return count;
}

void ForgetLibraryState() {
  speller::OnLibraryUnloading();
  speller::OnLibraryLoaded();
}

int StartChild(const std::function<bool()>& work) {
  // Output still buffered would otherwise be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  // Failed expectations are recorded only in the child's memory, so they have to reach the parent
  // through the status.
  const bool succeeded = work() && !testing::Test::HasFailure();
  std::fflush(stdout);
  _exit(succeeded ? 0 : 1);
}

int WaitFor(int child) {
  // Stays -1 if waiting fails, which no caller can take for success.
  int status = -1;
  waitpid(child, &status, 0);
  return status;
}

}  // namespace test
