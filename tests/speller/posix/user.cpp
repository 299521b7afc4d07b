/*
 * Plays the user at a pseudo-terminal while the library asks its question. WithUser forks a child,
 * gives it a terminal of its own and runs the body there. Typing then makes the call on the
 * current thread, while a second thread reads the screen, waits for the whole question and presses
 * the keys. The terminal ends and the interruption are globals of the process, so calls of Typing
 * must not overlap.
 */
#include "tests/speller/user.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <sstream>
#include <thread>

#include "platform/encoding.h"
#include "tests/speller/posix/terminal.h"

namespace test {
namespace {

constexpr unsigned kPatienceInSeconds = 60;
constexpr int kPollMilliseconds = 2;
// Once this name is on the screen, the question counts as asked. If it never appears, Typing
// returns no question.
constexpr std::string_view kLastType = "Bestelakoa";

int user_side = -1;
int host_side = -1;

// A signal handler cannot capture anything, so it reaches the current interruption through this
// pointer.
const std::function<void()>* interruption = nullptr;

void OpenControllingTerminal() {
  user_side = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_TRUE(user_side >= 0 && grantpt(user_side) == 0 && unlockpt(user_side) == 0);
  host_side = open(ptsname(user_side), O_RDWR);
  // This works only for a session leader without a controlling terminal, which is what setsid in
  // WithoutTerminal provides.
  ASSERT_EQ(ioctl(host_side, TIOCSCTTY, 0), 0);
  termios modes{};
  tcgetattr(host_side, &modes);
  // Without echo, the keys typed do not turn up on the screen as if the library had printed them.
  // Without output processing, line ends stay plain, so no carriage return sticks to the names of
  // the types.
  modes.c_lflag &= ~ECHO;
  modes.c_oflag &= ~OPOST;
  tcsetattr(host_side, TCSANOW, &modes);
}

// Adds what has been printed to the screen, and returns false when that is nothing.
bool Watch(std::string& screen) {
  pollfd output{user_side, POLLIN, 0};
  char bytes[256];
  const ssize_t count = poll(&output, 1, kPollMilliseconds) > 0 ? read(user_side, bytes, sizeof bytes) : 0;
  if (count > 0) screen.append(bytes, count);
  return count > 0;
}

// The types are the lines that are numbered from 1 upwards.
Question Read(const std::string& screen) {
  Question question{platform::from_utf8(screen).value()};
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::size_t number = 0;
    std::string name;
    // One character after the number is skipped, then blanks: as the second type, "2) Some name"
    // gives "Some name". A number out of sequence is not taken as a type.
    if (fields >> number && number == question.types.size() + 1 &&
        std::getline(fields.ignore() >> std::ws, name)) {
      question.types.push_back(platform::from_utf8(name).value());
    }
  }
  return question;
}

}  // namespace

void WithoutTerminal(const std::function<void()>& body) {
  // Output still buffered at the fork would be printed by both processes.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    // If the body hangs, the alarm kills the child, and the parent sees a status other than 0
    // instead of waiting for ever.
    alarm(kPatienceInSeconds);
    // An exception must not get out, or the child would go on to run the parent's other tests.
    EXPECT_NO_THROW(body());
    std::fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0) << "in the child process";
}

void WithUser(const std::function<void()>& body) {
  WithoutTerminal([&] {
    ASSERT_NO_FATAL_FAILURE(OpenControllingTerminal());
    body();
  });
}

Outcome Typing(std::string_view keys, const std::function<SpellerError()>& call,
               const std::function<void()>& meanwhile) {
  std::atomic<bool> returned = false;
  std::atomic<bool> interrupted = false;
  const std::function<void()> interrupt = [&] {
    if (meanwhile) meanwhile();
    interrupted = true;
  };
  interruption = &interrupt;
  // No SA_RESTART is set, so a read that is waiting for keys is broken off by the signal.
  struct sigaction action {};
  action.sa_handler = [](int) { (*interruption)(); };
  sigaction(SIGUSR1, &action, nullptr);

  std::string screen;
  std::thread user([&, caller = pthread_self()] {
    while (screen.find(kLastType) == std::string::npos) {
      // The screen is read before the flag counts, so output printed just before the call returned
      // is not lost.
      if (!Watch(screen) && returned) return;
    }
    while (Watch(screen)) {
    }
    // The signal goes to the thread that made the call, and no key is sent until the handler has
    // finished there.
    pthread_kill(caller, SIGUSR1);
    while (!interrupted) Watch(screen);
    EXPECT_EQ(write(user_side, keys.data(), keys.size()), std::ssize(keys));
    while (Watch(screen) || !returned) {
    }
  });
  const SpellerError error = call();
  returned = true;
  user.join();
  // Keys that the call left unread would otherwise answer the next question.
  tcflush(host_side, TCIFLUSH);
  if (screen.find(kLastType) == std::string::npos) return {error, std::nullopt};
  return {error, Read(screen)};
}

Outcome Answering(Choice choice, const std::function<SpellerError()>& call,
                  const std::function<void()>& meanwhile) {
  return Typing(choice == kAsOffered ? "\n" : std::to_string(choice) + '\n', call, meanwhile);
}

}  // namespace test
