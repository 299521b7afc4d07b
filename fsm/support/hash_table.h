// A hash table of a fixed number of sorted chains. Keys and values are the caller's words; it owns neither.

#pragma once

#include <cstdint>
#include <vector>

#include "fsm/support/heap.h"

namespace fsm {

using HashKey = const void*;
using HashValue = std::uintptr_t;
using HashFunction = std::uint32_t (*)(HashKey key);
// Negative, zero or positive as the sought key sorts before, with or after the stored one.
using CompareFunction = int (*)(HashKey sought, HashKey stored);

struct HASH_ENTRY {
  HashKey key;
  HashValue value;
  HASH_ENTRY* next;
};

struct HASH_TABLE {
  Owner<HEAP, FREE_HEAP> entries;
  std::vector<HASH_ENTRY*> buckets;
};

// Returns null on failure. The table must be freed before FREE_ALL_HEAPS, which takes its entries.
HASH_TABLE* MAKE_HASH_TABLE(std::size_t size, std::string_view name);
void FREE_HASH_TABLE(HASH_TABLE* table);

// Adds the key or replaces its value. Returns false when no entry could be had.
bool HASH_INSERT(HASH_TABLE& table, HashKey key, HashValue value, HashFunction hash, CompareFunction compare);
// Returns false, and a value of 0, when the key is absent.
bool HASH_LOOKUP(HASH_TABLE& table, HashKey key, HashFunction hash, CompareFunction compare,
                 HashValue& value);

}  // namespace fsm
