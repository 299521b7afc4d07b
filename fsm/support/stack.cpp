/*
 * Keeps integer stacks as lists of 50-slot blocks, linked from one global list that the report
 * walks. The depth gives the slot, and current_block must be the block at depth / 50, so push, pop
 * and RESET_STACK change the two together. push gets the next block as soon as it fills one, which
 * keeps a slot free for the next value.
 */
#include "fsm/support/stack.h"

#include <utility>

#include "fsm/support/errors.h"
#include "fsm/support/memory_report.h"

namespace fsm {
namespace {

constexpr long kReportedStackBytes = 216;
constexpr long kReportedBlockBytes = 212;
constexpr std::size_t kReportRuleLength = 64;

STACK* all_stacks = nullptr;

bool add_block(STACK& stack) {
  try {
    stack.blocks.emplace_back();
    return true;
  } catch (const std::bad_alloc&) {
    raise_error("out of memory, could not allocate new heap", "push", stack.full_blocks() + 1);
    return false;
  }
}

}  // namespace

STACK* CURRENT_STACK = nullptr;

STACK* CREATE_STACK(std::string_view name) {
  if (name.size() > STACK_NAME_MAX_LEN) {
    raise_error("Stack name more than STACK_NAME_MAX_LEN chars", "CREATE_STACK", name.size());
    name = {};
  }
  STACK* stack = allocating("CREATE_STACK", [] { return new STACK; });
  if (!stack) return nullptr;
  // copy writes no terminator; the zeroed array is one char longer than the limit, which ends the
  // name.
  name.copy(stack->name, STACK_NAME_MAX_LEN);
  stack->next = std::exchange(all_stacks, stack);
  return stack;
}

void FREE_STACK() {
  // Unlinking reads the record's next pointer, so it must come before the delete. With no current
  // stack both steps do nothing.
  unlink_record(all_stacks, CURRENT_STACK);
  delete std::exchange(CURRENT_STACK, nullptr);
}

void RESET_STACK(STACK& stack) {
  stack.depth = 0;
  stack.current_block = stack.blocks.begin();
}

bool push(std::int32_t value) {
  if (!CURRENT_STACK) {
    raise_error("can't push onto NULL stack", "push");
    return false;
  }
  STACK& stack = *CURRENT_STACK;
  (*stack.current_block)[stack.index()] = value;
  // At depth 49 the value fills slot 49, so the next block must exist before depth becomes 50. If
  // it cannot be had, depth stays 49 and the value does not count.
  if (stack.index() == STACK::kBlockSlots - 1) {
    if (std::next(stack.current_block) == stack.blocks.end() && !add_block(stack)) return false;
    ++stack.current_block;
  }
  stack.max_depth = std::max(stack.max_depth, ++stack.depth);
  return true;
}

std::int32_t pop() {
  if (!CURRENT_STACK || CURRENT_STACK->depth == 0) return 0;
  STACK& stack = *CURRENT_STACK;
  // At depth 50 the index is 0, so this steps back to the first block; depth then becomes 49 and
  // slot 49 is read.
  if (stack.index() == 0) --stack.current_block;
  --stack.depth;
  return (*stack.current_block)[stack.index()];
}

std::int32_t peek() {
  if (!CURRENT_STACK || CURRENT_STACK->depth == 0) return 0;
  const STACK& stack = *CURRENT_STACK;
  return stack.index() == 0 ? std::prev(stack.current_block)->back()
                            : (*stack.current_block)[stack.index() - 1];
}

long STACK_SIZE(const STACK& stack) {
  // Only full blocks count: depth 120 gives 216 + 2 * 212 = 640.
  return kReportedStackBytes + kReportedBlockBytes * stack.full_blocks();
}

long PRINT_STACKS(std::FILE* stream) {
  return print_memory_report(all_stacks, "Stacks", kReportRuleLength, PRINT_STACK, stream);
}

void PRINT_STACK(const STACK& stack, std::FILE* stream, long& total) {
  const long bytes = STACK_SIZE(stack);
  print_run(' ', STACK_NAME_MAX_LEN - std::strlen(stack.name), stream);
  io_fprintf(stream, "%s: %5ld max depth, %5ld depth, %5ld bytes (%ldK)\n", stack.name, long{stack.max_depth},
             long{stack.depth}, bytes, bytes / kKilobyte);
  total += bytes;
}

}  // namespace fsm
