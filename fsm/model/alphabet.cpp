/*
 * Builds, converts and combines sets of label ids, held either as a list of ids or as a vector of
 * 0 and 1 indexed by id. Item arrays come from one heap for each power-of-two capacity, so the
 * capacity tells which heap takes an array back. Changes of form and growth past the capacity go
 * through one helper, which puts a new array into the same ALPHABET: pointers to the alphabet stay
 * good, pointers to its items do not. Adding and union first make their target a vector, then
 * lengthen it, then set items.
 */
#include "fsm/model/alphabet.h"

#include <bit>
#include <cstdlib>

#include "fsm/model/heaps.h"
#include "fsm/support/io.h"

namespace fsm {
namespace {

constexpr std::size_t kSmallestCapacity = 4;
constexpr std::size_t kItemArraysPerBlock = 8;

// A reference to the slot, so that MAKE_ALPH_ITEMS can put a heap there at first use; capacity 8
// has slot 3.
HEAP*& item_heap(std::size_t capacity) { return heaps.alphabet_items[alph_capacity_log2(capacity)]; }

// Gives the alphabet a new array of items, which `fill` writes while the old ones can still be read.
template <class Fill>
ALPHABET* rebuild(ALPHABET& alph, AlphType type, std::size_t length, const char* routine, Fill fill) {
  // Built aside, so that a failed allocation leaves `alph` as it was. For length 0 there is no
  // array and `fill` is not called.
  ALPHABET rebuilt{type, length};
  rebuilt.items = MAKE_ALPH_ITEMS(length, rebuilt.capacity);
  if (length > 0) {
    if (!rebuilt.items) {
      out_of_memory_error(routine);
      return nullptr;
    }
    fill(rebuilt.items);
  }
  // Must follow `fill`, which may read the old items through `alph`.
  FREE_ALPH_ITEMS(alph);
  return &(alph = rebuilt);
}

// The length of a vector that can hold all the ids.
std::size_t vector_length(std::span<const LABEL_ID> ids) {
  std::size_t length = 0;
  for (const LABEL_ID id : ids) {
    if (id != NO_LABEL) length = std::max<std::size_t>(length, id + 1);
  }
  return length;
}

void set_members(LABEL_ID* items, std::span<const LABEL_ID> ids) {
  for (const LABEL_ID id : ids) {
    if (id != NO_LABEL) items[id] = 1;
  }
}

}  // namespace

// bit_ceil(0) is 1, so lengths 0 to 4 give 4, and 5 gives 8.
std::size_t alph_capacity(std::size_t length) { return std::max(kSmallestCapacity, std::bit_ceil(length)); }

int alph_capacity_log2(std::size_t length) { return std::countr_zero(std::bit_ceil(length)); }

LABEL_ID* MAKE_ALPH_ITEMS(std::size_t length, std::size_t& capacity) {
  capacity = 0;
  if (length == 0) return nullptr;
  if (length > MAX_LABEL + 1) {
    raise_error("ALPHABET length exceeds MAX_LABEL", "MAKE_ALPH_ITEMS", length);
    return nullptr;
  }
  const std::size_t size = alph_capacity(length);
  HEAP*& heap = item_heap(size);
  if (!heap) heap = init_heap("Label vectors", size * sizeof(LABEL_ID), kItemArraysPerBlock);
  auto* items = static_cast<LABEL_ID*>(heap ? cell_alloc(heap) : nullptr);
  if (!items) return nullptr;
  // set_members writes only the ones and relies on these zeros.
  std::fill_n(items, size, 0);
  capacity = size;
  return items;
}

void FREE_ALPH_ITEMS(ALPHABET& alph) {
  if (!alph.items) return;
  if (alph.capacity == 0) {
    raise_error("Illegal ALPH max", "FREE_ALPH_ITEMS");
    return;
  }
  free_cell(item_heap(alph.capacity), alph.items);
  // Keeps the type alone; with null items, a second call does nothing.
  alph = {alph.type};
}

ALPHABET* MAKE_ALPH(std::size_t length, AlphType type) {
  if (type != AlphType::binary_vector && type != AlphType::label_list) {
    raise_error("Bad type", "MAKE_ALPH", static_cast<int>(type));
  }
  if (length > MAX_LABEL) raise_error("Cannot allocate alphabet larger than MAX_LABEL", "MAKE_ALPH", length);
  OwnedAlphabet alph(make_cell<ALPHABET>(heaps.alphabets, "MAKE_ALPH"));
  // When the items cannot be made, the owner frees the alphabet's own cell.
  return alph && rebuild(*alph, type, length, "MAKE_ALPH", [](LABEL_ID*) {}) ? alph.release() : nullptr;
}

void FREE_ALPH(ALPHABET* alph) {
  if (!alph) return;
  FREE_ALPH_ITEMS(*alph);
  free_cell(heaps.alphabets, alph);
}

ALPHABET* copy_alph(const ALPHABET* alph) {
  ALPHABET* copy = alph ? MAKE_ALPH(alph->length, alph->type) : nullptr;
  if (copy) std::ranges::copy(alph->entries(), copy->items);
  return copy;
}

ALPHABET* BINARY_TO_LABEL(ALPHABET* alph) {
  if (!alph || alph->is_list()) return alph;
  // Counts by the same test as `contains` below. for_each_member visits any non-zero item, so
  // without that test more ids could be written than were counted. The vector 0, 1, 0, 1 becomes
  // the list 1, 3.
  const auto count = static_cast<std::size_t>(std::ranges::count(alph->entries(), 1));
  return rebuild(*alph, AlphType::label_list, count, "BINARY_TO_LABEL", [&](LABEL_ID* items) {
    for_each_member(alph, [&](LABEL_ID id) {
      if (alph->contains(id)) *items++ = id;
    });
  });
}

// Order and duplicates are lost: the list 5, 2, 5 becomes a vector of length 6 with items 2 and 5
// set.
ALPHABET* LABEL_TO_BINARY(ALPHABET* alph) {
  if (!alph || !alph->is_list()) return alph;
  return rebuild(*alph, AlphType::binary_vector, vector_length(alph->entries()), "LABEL_TO_BINARY",
                 [&](LABEL_ID* items) { set_members(items, alph->entries()); });
}

ALPHABET* adjust_alph_size(ALPHABET* alph, std::size_t length) {
  if (!alph) {
    raise_error("can't adjust null alph", "adjust_alph_size");
    return nullptr;
  }
  // With capacity 8, growth from 5 to 8 items stays in place, while 9 moves them to an array of
  // 16. A smaller length changes nothing.
  if (length > alph->capacity) {
    return rebuild(*alph, alph->type, length, "adjust_alph_size",
                   [&](LABEL_ID* items) { std::ranges::copy(alph->entries(), items); });
  }
  while (alph->length < length) alph->items[alph->length++] = 0;
  return alph;
}

ALPHABET* sort_label_alphabet(ALPHABET* alph) {
  if (!BINARY_TO_LABEL(alph)) return nullptr;
  if (alph->length > 1) std::qsort(alph->items, alph->length, sizeof(LABEL_ID), label_order);
  return alph;
}

ALPHABET* alph_append_label(ALPHABET& list, LABEL_ID id) {
  if (!adjust_alph_size(&list, list.length + 1)) return nullptr;
  list.entries().back() = id;
  return &list;
}

ALPHABET* append_alph_items(const ALPHABET* source, ALPHABET* target) {
  if (!target) return copy_alph(source);
  if (!source) return target;
  const std::size_t old_length = target->length;
  // Read before the target grows, so that a list can be appended to itself: 1, 2 becomes 1, 2, 1,
  // 2.
  const std::size_t count = source->length;
  if (!adjust_alph_size(target, old_length + count)) return nullptr;
  std::copy_n(source->items, count, target->items + old_length);
  return target;
}

ALPHABET* make_alph_of(std::span<const LABEL_ID> ids, AlphType type) {
  const bool list = type == AlphType::label_list;
  ALPHABET* alph = MAKE_ALPH(list ? ids.size() : vector_length(ids), type);
  if (alph && list) std::ranges::copy(ids, alph->items);
  if (alph && !list) set_members(alph->items, ids);
  return alph;
}

ALPHABET* LABELS_TO_ALPH(std::span<const LABEL_ID> ids) {
  // std::ranges::max needs at least one element.
  if (!ids.empty() && std::ranges::max(ids) >= label_count()) {
    raise_error("Bad label id", "LABELS_TO_ALPH", std::ranges::max(ids));
  }
  return make_alph_of(ids, AlphType::binary_vector);
}

ALPHABET* alph_add_label(ALPHABET* alph, LABEL_ID id) {
  if (id == EPSILON || id == NO_LABEL) return alph;
  if (!LABEL_TO_BINARY(alph) || !adjust_alph_size(alph, id + 1)) return nullptr;
  alph->items[id] = 1;
  return alph;
}

ALPHABET* alph_union(ALPHABET* a, const ALPHABET* b) {
  if (!a) return copy_alph(b);
  if (!b) return a;
  // The loop below checks no bounds, so `a` must first reach the highest id of `b`: for the list
  // 3, 9 it becomes at least 10 long.
  if (!LABEL_TO_BINARY(a) || !adjust_alph_size(a, b->is_list() ? vector_length(b->entries()) : b->length)) {
    return nullptr;
  }
  for_each_member(b, [&](LABEL_ID id) { a->items[id] = 1; });
  return a;
}

ALPHABET* alph_union_copy(const ALPHABET* a, const ALPHABET* b) {
  if (!a) return copy_alph(b);
  OwnedAlphabet copy(copy_alph(a));
  return copy && alph_union(copy.get(), b) ? copy.release() : nullptr;
}

ALPHABET* alph_difference(const ALPHABET* a, const ALPHABET* b) {
  if (!a) return MAKE_ALPH(0, AlphType::binary_vector);
  ALPHABET* rest = a->is_list() ? LABELS_TO_ALPH(a->entries()) : copy_alph(a);
  if (!rest) return nullptr;
  for_each_member(b, [&](LABEL_ID id) {
    // An id past the end of `rest` is no member, so there is nothing to clear.
    if (id < rest->length) rest->items[id] = 0;
  });
  // Taking 6 from 1, 4, 6 leaves 4 as the last member, so the length falls from 7 to 5; the
  // capacity stays.
  const LABEL_ID last = last_member_id(rest->entries());
  rest->length = last == EPSILON ? 0 : last + 1;
  if (rest->contains(EPSILON)) io_fprintf(stderr, "Programmer alert: EPSILON in SIGMA.\n");
  return rest;
}

bool alph_has_altchain(const ALPHABET* alph) { return alph && alph->contains(ALTCHAIN); }

void clear_binary_items(std::span<LABEL_ID> items, std::span<const LABEL_ID> source) {
  // Items beyond the shorter span are left alone: 1, 1, 1 with source 0, 1 becomes 1, 0, 1.
  for (std::size_t i = 0; i < std::min(items.size(), source.size()); ++i) {
    if (source[i] != 0) items[i] = 0;
  }
}

// Gives 3 for 0, 1, 0, 1, 0. A result of 0 means either that item 0 is the last one set or that
// none is.
LABEL_ID last_member_id(std::span<const LABEL_ID> items) {
  std::size_t end = items.size();
  while (end > 0 && items[end - 1] == 0) --end;
  return static_cast<LABEL_ID>(end == 0 ? 0 : end - 1);
}

}  // namespace fsm
