// Named stacks of integers. They grow a block at a time and keep their blocks when values are popped.

#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string_view>

namespace fsm {

inline constexpr std::size_t STACK_NAME_MAX_LEN = 39;

struct STACK {
  static constexpr int kBlockSlots = 50;
  using Blocks = std::list<std::array<std::int32_t, kBlockSlots>>;

  int full_blocks() const { return depth / kBlockSlots; }
  int index() const { return depth % kBlockSlots; }

  char name[STACK_NAME_MAX_LEN + 1] = {};
  int depth = 0;
  int max_depth = 0;
  Blocks blocks = Blocks(1);
  Blocks::iterator current_block = blocks.begin();  // Always has a free slot.
  STACK* next = nullptr;                            // In the list of all stacks, newest first.
};

// The stack on which push, pop, peek and FREE_STACK work.
extern STACK* CURRENT_STACK;

// Returns null when out of memory. A name that is too long is an error, and the stack then has none.
STACK* CREATE_STACK(std::string_view name);
// Leaves no current stack.
void FREE_STACK();
void RESET_STACK(STACK& stack);

bool push(std::int32_t value);
// Both give 0 when there is nothing on the stack.
std::int32_t pop();
std::int32_t peek();

// The bytes that the report shows for the stack.
long STACK_SIZE(const STACK& stack);
// Returns the bytes of all stacks.
long PRINT_STACKS(std::FILE* stream);
void PRINT_STACK(const STACK& stack, std::FILE* stream, long& total);

}  // namespace fsm
