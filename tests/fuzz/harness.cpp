/*
 * Connects libFuzzer to the Seeds and Run that a fuzzer defines. At start-up the seeds are written
 * to a temporary folder and passed on as options; after that, libFuzzer hands over inputs one by
 * one as plain bytes. A fuzzer that wants structured choices wraps its bytes in an Input, which
 * consumes them from the front.
 */
#include "tests/fuzz/harness.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdlib>

#include "tests/support/system.h"

namespace fuzz {

const test::TempFolder& Folder() {
  static const test::TempFolder folder;
  return folder;
}

void Require(bool kept, const char* promise) {
  if (kept) return;
  // Standard error is closed, but the sanitizers have a copy of it.
  __sanitizer_report_error_summary(("Broken promise: " + std::string(promise)).c_str());
  std::abort();
}

std::uint8_t Input::Byte() {
  if (rest_.empty()) return 0;
  const std::uint8_t byte = rest_.front();
  rest_.remove_prefix(1);
  return byte;
}

std::uint32_t Input::Number() {
  std::uint32_t number = 0;
  // The first byte is the most significant. A lone 01 at the end of the input gives 0x01000000,
  // since Byte then returns 0.
  for (std::size_t i = 0; i < sizeof number; ++i) number = number << 8 | Byte();
  return number;
}

std::u16string Input::Text() {
  constexpr std::uint8_t kWide = 0xFF;
  constexpr std::uint8_t kRepeat = 0xFE;
  // Bounds the doubling: 300 units still become 600, but 301 stay as they are, so a run of 0xFE
  // bytes cannot grow the text exponentially.
  constexpr std::size_t kLongestRepeated = 300;
  std::u16string text;
  while (!rest_.empty()) {
    const std::uint8_t byte = Byte();
    if (byte == '\n') break;
    if (byte == kWide) {
      // `high` needs its own statement, because the operands of | may be evaluated in either
      // order.
      const std::uint8_t high = Byte();
      text += static_cast<char16_t>(high << 8 | Byte());
    } else if (byte != kRepeat) {
      text += byte;
    } else if (text.size() <= kLongestRepeated) {
      text += text;
    }
  }
  return text;
}

}  // namespace fuzz

// Puts the seeds and the usual options ahead of the command line, which may override them.
extern "C" int LLVMFuzzerInitialize(int* count, char*** arguments) {
  test::IsolateNamedMutexes();
  std::string seeds;
  for (int number = 0; const std::string& seed : fuzz::Seeds()) {
    seeds += (seeds.empty() ? "" : ",") + fuzz::Folder().Write(std::to_string(number++), seed).string();
  }
  static std::string options[] = {"-seed_inputs=" + seeds, "-close_fd_mask=3",    "-max_len=4096",
                                  "-timeout=25",           "-malloc_limit_mb=64", "-print_final_stats=1"};
  // The + 1 copies the closing null pointer too. Static, like the options, because libFuzzer uses
  // these pointers after the return.
  static std::vector<char*> all(*arguments, *arguments + *count + 1);
  for (std::string& option : options) all.insert(all.begin() + 1, option.data());
  *count = static_cast<int>(all.size() - 1);
  *arguments = all.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run({reinterpret_cast<const char*>(data), size});
  return 0;
}
