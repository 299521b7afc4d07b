// What the three fuzzers share (docs/fuzzing.md).

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"

namespace fuzz {

// Each fuzzer defines these two: the inputs to start from, and what to do with an input.
std::vector<std::string> Seeds();
void Run(std::string_view bytes);

// Lasts as long as the process.
const test::TempFolder& Folder();

// Reports a broken promise as a crash.
void Require(bool kept, const char* promise);

// Reads choices from the front of an input. After its end come zeros.
class Input {
 public:
  explicit Input(std::string_view bytes = {}) : rest_(bytes) {}

  std::string_view rest() const { return rest_; }

  std::uint8_t Byte();
  std::uint32_t Number();
  // Up to the next line feed. A byte is one unit, except that 0xFF makes one of the next two, and 0xFE
  // repeats the text so far.
  std::u16string Text();

  template <class T>
  T OneOf(std::initializer_list<T> choices) {
    return choices.begin()[Byte() % choices.size()];
  }

 private:
  std::string_view rest_;
};

}  // namespace fuzz
