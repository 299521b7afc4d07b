/*
 * Keeps each chain sorted by key, so that a search can stop early. Insertion and lookup share
 * find_place, which gives the link to follow or to change. The table does not store its hash and
 * compare functions, so callers must pass the same ones on each call.
 */
#include "fsm/support/hash_table.h"

namespace fsm {
namespace {

// Where in its chain a key is, or belongs.
struct Place {
  HASH_ENTRY** link;
  bool found;
};

Place find_place(HASH_TABLE& table, HashKey key, HashFunction hash, CompareFunction compare) {
  HASH_ENTRY** link = &table.buckets[hash(key) % table.buckets.size()];
  for (; *link; link = &(*link)->next) {
    // Stops at the first stored key that is not less than the sought one, which is also where a
    // new key belongs.
    if (const int order = compare(key, (*link)->key); order <= 0) return {link, order == 0};
  }
  return {link, false};
}

}  // namespace

HASH_TABLE* MAKE_HASH_TABLE(std::size_t size, std::string_view name) {
  return allocating("MAKE_HASH_TABLE", [&] {
    HASH_TABLE table{Owner<HEAP, FREE_HEAP>(init_heap(name, sizeof(HASH_ENTRY), size))};
    if (!table.entries) throw std::bad_alloc();
    // init_heap raises a size of 0 to 1, so the modulo in find_place never divides by zero.
    table.buckets.resize(table.entries->cells_per_block);
    return new HASH_TABLE(std::move(table));
  });
}

void FREE_HASH_TABLE(HASH_TABLE* table) { delete table; }

bool HASH_INSERT(HASH_TABLE& table, HashKey key, HashValue value, HashFunction hash,
                 CompareFunction compare) {
  const auto [link, found] = find_place(table, key, hash, compare);
  if (found) {
    (*link)->value = value;
    return true;
  }
  void* cell = cell_alloc(table.entries.get());
  // The new entry takes over the old link before the link is redirected to it.
  if (cell) *link = new (cell) HASH_ENTRY{key, value, *link};
  return cell != nullptr;
}

bool HASH_LOOKUP(HASH_TABLE& table, HashKey key, HashFunction hash, CompareFunction compare,
                 HashValue& value) {
  const auto [link, found] = find_place(table, key, hash, compare);
  value = found ? (*link)->value : 0;
  return found;
}

}  // namespace fsm
