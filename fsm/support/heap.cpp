/*
 * Hands out cells from a chain of blocks and keeps all heaps in one global list for the reports.
 * cell_alloc looks first at the free list, then at the unused rest of the current block, and only
 * then moves on through NEXT_HEAP_BLOCK. A heap joins the list in init_heap and must leave it
 * before it is deleted. Nothing here is locked, so heaps shared between threads need a lock
 * outside.
 */
#include "fsm/support/heap.h"

#include <cstring>
#include <utility>

#include "fsm/support/memory_report.h"
#include "fsm/support/stack.h"

namespace fsm {
namespace {

// The report counts records at their 32-bit sizes, so that it reads the same on every platform.
constexpr long kReportedHeapBytes = 56;
constexpr long kReportedBlockBytes = 8;
constexpr std::size_t kReportRuleLength = 70;

HEAP* all_heaps = nullptr;

// Cells need not be aligned for a pointer.
void* link_of(const void* cell) {
  void* link = nullptr;
  std::memcpy(&link, cell, sizeof link);
  return link;
}

void set_link(void* cell, void* link) { std::memcpy(cell, &link, sizeof link); }

bool make_cells(const HEAP& heap, HEAP_BLOCK& block) {
  std::size_t bytes = 0;
  // A product that wrapped would give a block smaller than the cells later handed out from it.
  if (__builtin_mul_overflow(heap.cell_size, heap.cells_per_block, &bytes)) return false;
  // The empty parentheses zero the bytes, which is what makes a fresh cell all zero.
  block.cells.reset(new (std::nothrow) std::byte[bytes]());
  return block.cells != nullptr;
}

long count_blocks(const HEAP& heap, const HEAP_BLOCK* end = nullptr) {
  long count = 0;
  // The end block itself is not counted; with a null end the whole chain is.
  for (const HEAP_BLOCK* block = heap.first_block.get(); block != end; block = block->next.get()) ++count;
  return count;
}

[[noreturn]] void report_exhausted_memory() {
  io_fprintf(stderr, "*** ERROR: Not enough memory. Cannot continue.\n");
  io_fprintf(stderr, "    This is the situation:\n");
  long total = PRINT_STACKS(stderr);
  std::fputc(' ', stderr);
  total += PRINT_HEAPS(stderr);
  io_fprintf(stderr, "Total %ld bytes in use.\n", total);
  throw Error();
}

}  // namespace

HEAP* init_heap(std::string_view name, std::size_t cell_size, std::size_t cells_per_block) {
  if (name.size() > HEAP_NAME_MAX_LEN) {
    raise_error("Heap name longer than HEAP_NAME_MAX_LEN characters", "INIT_HEAP", name.size());
  }
  std::unique_ptr heap = allocating("INIT_HEAP", [] { return std::make_unique<HEAP>(); });
  if (!heap) return nullptr;
  heap->first_block = allocating("init_heap", [] { return std::make_unique<HEAP_BLOCK>(); });
  if (!heap->first_block) return nullptr;

  // The copy adds no terminator, but the array starts zeroed and has one place more than the
  // limit, so the name stays terminated.
  name.copy(heap->name, HEAP_NAME_MAX_LEN);
  heap->current_block = heap->first_block.get();
  heap->cell_size = cell_size;
  // With 0 cells a block would count as full from the start, and cell_alloc would then hand out
  // memory past its end.
  heap->cells_per_block = std::max<std::size_t>(cells_per_block, 1);
  heap->next = all_heaps;
  return all_heaps = heap.release();
}

void* cell_alloc(HEAP* heap) {
  if (!heap) {
    raise_error("can't allocate from null heap", "cell_alloc");
    return nullptr;
  }
  // Only the first block can lack cells here, as ADD_BLOCK links a block after making its cells.
  if (!heap->current_block->cells && !make_cells(*heap, *heap->current_block)) {
    raise_error("couldn't allocate memory for cells", "INIT_HEAP");
    return nullptr;
  }
  if (void* cell = heap->free_list) {
    // The link must be read before it is cleared. The rest of the cell keeps whatever its last
    // user left there.
    heap->free_list = link_of(cell);
    set_link(cell, nullptr);
    return cell;
  }
  if (heap->cells_used == heap->cells_per_block && !NEXT_HEAP_BLOCK(*heap)) return nullptr;
  // With cells of 24 bytes and 2 in use, this gives the address at offset 48 and raises the count
  // to 3.
  return &heap->current_block->cells[heap->cells_used++ * heap->cell_size];
}

void free_cell(HEAP* heap, void* cell) {
  // A freed cell holds the free-list link in its own first bytes, so it needs room for a pointer.
  // A refused cell stays in use until the heap is freed.
  if (heap->cell_size < sizeof(void*)) {
    raise_error("cell_size must be larger than a pointer", "free_cell", heap->cell_size);
    return;
  }
  // The cell goes to the front, so the one freed last is reused first.
  set_link(cell, std::exchange(heap->free_list, cell));
}

HEAP_BLOCK* ADD_BLOCK(HEAP& heap) {
  std::unique_ptr block = allocating("ADD_BLOCK", [] { return std::make_unique<HEAP_BLOCK>(); });
  if (!block) return nullptr;
  if (!make_cells(heap, *block)) report_exhausted_memory();
  // The rest of the chain moves behind the new block first; assigning to the current block's link
  // before that would destroy it.
  block->next = std::move(heap.current_block->next);
  heap.current_block->next = std::move(block);
  return heap.current_block->next.get();
}

bool NEXT_HEAP_BLOCK(HEAP& heap) {
  if (!heap.current_block->next && !ADD_BLOCK(heap)) return false;
  heap.current_block = heap.current_block->next.get();
  heap.cells_used = 0;
  return true;
}

long HEAP_ITEMS(const HEAP& heap, bool all) {
  const auto cells_per_block = static_cast<long>(heap.cells_per_block);
  if (all) return count_blocks(heap) * cells_per_block;

  // Blocks before the current one are full. With 10 cells per block, two such blocks, 3 cells used
  // and 4 freed, the result is 23 - 4 = 19.
  long in_use = count_blocks(heap, heap.current_block) * cells_per_block + static_cast<long>(heap.cells_used);
  for (const void* cell = heap.free_list; cell; cell = link_of(cell)) {
    // There cannot be more free cells than cells handed out, so a negative count means a loop.
    // Freeing a cell twice in a row makes one, as the cell then links to itself.
    if (--in_use < 0) {
      raise_error("Loop in the free list", "HEAP_ITEMS", in_use);
      return 0;
    }
  }
  return in_use;
}

long HEAP_SIZE(const HEAP& heap) {
  // Before the first cell_alloc there are no cells, so just the heap record is counted.
  if (!heap.first_block->cells) return kReportedHeapBytes;
  const auto cell_bytes = static_cast<long>(heap.cell_size * heap.cells_per_block);
  return kReportedHeapBytes + count_blocks(heap) * (cell_bytes + kReportedBlockBytes);
}

void FREE_HEAP(HEAP* heap) {
  if (!heap) return;
  // PRINT_HEAPS and FREE_ALL_HEAPS start from this list, so the heap must be out of it before it
  // is deleted.
  unlink_record(all_heaps, heap);
  FREE_HEAP_CELLS(heap);
}

void FREE_HEAP_CELLS(HEAP* heap) {
  // One by one: left to their destructors, the blocks would recurse as deep as the list is long.
  while (heap->first_block) heap->first_block = std::move(heap->first_block->next);
  delete heap;
}

// Takes each heap off the list before deleting it. Heap pointers and cells that callers still hold
// are dangling afterwards.
void FREE_ALL_HEAPS() {
  while (all_heaps) FREE_HEAP_CELLS(std::exchange(all_heaps, all_heaps->next));
}

long PRINT_HEAPS(std::FILE* stream) {
  return print_memory_report(all_heaps, "Heaps", kReportRuleLength, PRINT_HEAP, stream);
}

void PRINT_HEAP(const HEAP& heap, std::FILE* stream, long& total) {
  const long bytes = HEAP_SIZE(heap);
  // Pads on the left so that names end in the same column: a name of 5 characters gets 18 spaces.
  print_run(' ', HEAP_NAME_MAX_LEN - std::strlen(heap.name), stream);
  io_fprintf(stream, "%s: %4ld bytes, %7ld in use, %7ld total (%ldK)\n", heap.name,
             static_cast<long>(heap.cell_size), HEAP_ITEMS(heap, false), HEAP_ITEMS(heap, true),
             bytes / kKilobyte);
  total += bytes;
}

}  // namespace fsm
