// Named pools of fixed-size cells. A cell is taken by moving a pointer through a zero-filled block, or from a
// free list that runs through the freed cells themselves; memory goes back to the system only with the heap.

#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>
#include <type_traits>

#include "fsm/support/errors.h"

namespace fsm {

inline constexpr std::size_t HEAP_NAME_MAX_LEN = 23;

struct HEAP_BLOCK {
  std::unique_ptr<std::byte[]> cells;  // Those of the first block come with the first cell_alloc.
  std::unique_ptr<HEAP_BLOCK> next;
};

struct HEAP {
  char name[HEAP_NAME_MAX_LEN + 1] = {};
  std::unique_ptr<HEAP_BLOCK> first_block;
  HEAP_BLOCK* current_block = nullptr;
  void* free_list = nullptr;
  std::size_t cell_size = 0;
  std::size_t cells_per_block = 0;
  std::size_t cells_used = 0;  // In the current block.
  HEAP* next = nullptr;        // In the list of all heaps, newest first.
};

// Returns null when out of memory. A name that is too long is an error, and is then cut.
HEAP* init_heap(std::string_view name, std::size_t cell_size, std::size_t cells_per_block);

// A fresh cell is all zero; of a reused one only the first word is. Returns null on failure.
void* cell_alloc(HEAP* heap);
void free_cell(HEAP* heap, void* cell);

// A default-made record in a cell, or null after "Out of memory" in the routine's name.
template <class T>
T* make_cell(HEAP* heap, const char* routine) {
  static_assert(std::is_trivially_destructible_v<T>, "cells die with their heap");
  if (void* cell = cell_alloc(heap)) return new (cell) T();
  out_of_memory_error(routine);
  return nullptr;
}

// Links a new block after the current one. Returns null when its record cannot be had; when its cells cannot,
// prints the memory reports and throws Error.
HEAP_BLOCK* ADD_BLOCK(HEAP& heap);
// Makes the next block current, adding one if need be. Returns false on failure.
bool NEXT_HEAP_BLOCK(HEAP& heap);

// The number of cells in all blocks, or of those in use.
long HEAP_ITEMS(const HEAP& heap, bool all);
// The bytes that the report shows for the heap.
long HEAP_SIZE(const HEAP& heap);

// Null is ignored.
void FREE_HEAP(HEAP* heap);
// As FREE_HEAP, for a heap that is no longer in the list of all heaps.
void FREE_HEAP_CELLS(HEAP* heap);
void FREE_ALL_HEAPS();

// Returns the bytes of all heaps.
long PRINT_HEAPS(std::FILE* stream);
void PRINT_HEAP(const HEAP& heap, std::FILE* stream, long& total);

}  // namespace fsm
