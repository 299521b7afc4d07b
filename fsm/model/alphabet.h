// Sets of label ids. A routine that returns an alphabet returns null when it runs out of memory, and then
// leaves its arguments as they were.

#pragma once

#include <algorithm>
#include <span>

#include "fsm/model/label.h"

namespace fsm {

enum class AlphType : std::int16_t {
  binary_vector,  // Item i is 1 when label i is a member.
  label_list,     // The items are the members.
};

struct ALPHABET {
  bool is_list() const { return type == AlphType::label_list; }
  std::span<LABEL_ID> entries() const { return {items, length}; }
  bool contains(LABEL_ID id) const {
    return is_list() ? std::ranges::count(entries(), id) > 0 : id < length && items[id] == 1;
  }

  AlphType type = AlphType::binary_vector;
  std::size_t length = 0;
  std::size_t capacity = 0;
  LABEL_ID* items = nullptr;
};

// Visits the ids of a list, or the positions of a vector's non-zero items. Null is an empty alphabet.
template <class Visit>
void for_each_member(const ALPHABET* alph, Visit visit) {
  for (std::size_t i = 0; alph && i < alph->length; ++i) {
    if (alph->is_list() ? alph->items[i] != NO_LABEL : alph->items[i] != 0) {
      visit(alph->is_list() ? alph->items[i] : static_cast<LABEL_ID>(i));
    }
  }
}

// Capacities are powers of two, from 4.
std::size_t alph_capacity(std::size_t length);
int alph_capacity_log2(std::size_t length);

// A zero-filled array; null, with capacity 0, for length 0 and on failure.
LABEL_ID* MAKE_ALPH_ITEMS(std::size_t length, std::size_t& capacity);
void FREE_ALPH_ITEMS(ALPHABET& alph);

// The items are zero.
ALPHABET* MAKE_ALPH(std::size_t length, AlphType type);
void FREE_ALPH(ALPHABET* alph);
using OwnedAlphabet = Owner<ALPHABET, FREE_ALPH>;

// These three give null for null. The conversions work in place; a list made from a vector is ascending.
ALPHABET* copy_alph(const ALPHABET* alph);
ALPHABET* BINARY_TO_LABEL(ALPHABET* alph);
ALPHABET* LABEL_TO_BINARY(ALPHABET* alph);

// Raises the length, with zero items.
ALPHABET* adjust_alph_size(ALPHABET* alph, std::size_t length);
// Turns the alphabet into a list in the order of label_order.
ALPHABET* sort_label_alphabet(ALPHABET* alph);
// Appends to a list.
ALPHABET* alph_append_label(ALPHABET& list, LABEL_ID id);
// Appends one list to another, or copies it when there is no target.
ALPHABET* append_alph_items(const ALPHABET* source, ALPHABET* target);

// A new alphabet of the given form; NO_LABEL has no place in a vector.
ALPHABET* make_alph_of(std::span<const LABEL_ID> ids, AlphType type);
// A new vector. An id beyond the label table is an error.
ALPHABET* LABELS_TO_ALPH(std::span<const LABEL_ID> ids);

// Makes the alphabet a vector. EPSILON and NO_LABEL are never added.
ALPHABET* alph_add_label(ALPHABET* alph, LABEL_ID id);
// Adds `b` to `a`, which becomes a vector; without `a`, gives a copy of `b`.
ALPHABET* alph_union(ALPHABET* a, const ALPHABET* b);
ALPHABET* alph_union_copy(const ALPHABET* a, const ALPHABET* b);
// A new vector that ends with its last member.
ALPHABET* alph_difference(const ALPHABET* a, const ALPHABET* b);
bool alph_has_altchain(const ALPHABET* alph);

// On the items of vectors.
void clear_binary_items(std::span<LABEL_ID> items, std::span<const LABEL_ID> source);
LABEL_ID last_member_id(std::span<const LABEL_ID> items);

}  // namespace fsm
