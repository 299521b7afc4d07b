// Labels, and the one table through which every network names them by id. A label is never removed, so its
// id keeps its meaning until the library is reclaimed.

#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "fsm/support/fat_string.h"
#include "fsm/support/hash_table.h"

namespace fsm {

using LABEL_ID = std::uint16_t;
inline constexpr LABEL_ID NO_LABEL = 0xFFFF;
inline constexpr LABEL_ID MAX_LABEL = NO_LABEL - 1;

// The labels that the table starts with.
inline constexpr LABEL_ID EPSILON = 0;
inline constexpr LABEL_ID OTHER = 1;
inline constexpr LABEL_ID DUMMY_SYMBOL = 2;
inline constexpr LABEL_ID BOUNDARY_SYMBOL = 3;
inline constexpr LABEL_ID ALTCHAIN = 4;
inline constexpr LABEL_ID SPACE_SYMBOL = 5;
inline constexpr LABEL_ID STAR_SYMBOL = 6;
inline constexpr LABEL_ID DET_EPSILON = 7;
inline constexpr std::size_t RESERVED_LABEL_COUNT = 8;

enum class Side { upper, lower, both };

enum class FlagAction {
  none,
  clear,         // @C.attribute@
  positive_set,  // @P.attribute.value@
  negative_set,  // @N.attribute.value@
  unify,         // @U.attribute.value@
  disallow,      // @D.attribute@, @D.attribute.value@
  require,       // @R.attribute@, @R.attribute.value@
  fail,          // @F@
  insert,        // Has a letter, I, but no name with it is a flag diacritic.
  set_from,      // @S.attribute.attribute@
  equal,         // @E.attribute.attribute@
};

// What a flag-diacritic symbol does (flag_diacritics.h).
struct FLAG_DIACR {
  FlagAction action = FlagAction::none;
  LABEL_ID attribute = 0;
  LABEL_ID value = 0;  // For set_from and equal, a second attribute.
};

// One symbol, or a tuple of symbols. A label made only to be looked up needs no storage.
struct LABEL {
  bool is_tuple() const { return !components.empty(); }
  std::size_t arity() const { return is_tuple() ? components.size() : 1; }

  FatView name;
  std::span<const LABEL_ID> components;
  LABEL_ID id = NO_LABEL;
  std::unique_ptr<FLAG_DIACR> flag;
  FAT_STR name_storage;
  std::vector<LABEL_ID> component_storage;
};

enum class LabelResult {
  ok = 0,
  illegal = 1,
  absent = 2,
  wrong_kind = 4,
  no_memory = 5,
  no_entry = 6,
  too_many = 7
};

// Symbol maps.

struct SYMBOL_MAP {
  SYMBOL_MAP() = default;
  SYMBOL_MAP(const SYMBOL_MAP&) = delete;
  ~SYMBOL_MAP();

  std::unique_ptr<HASH_TABLE> ids;
  std::size_t growth_step = 0;
  std::vector<LABEL*> labels;  // Owned, and indexed by id.
};

// Returns null on failure.
SYMBOL_MAP* MAKE_SYMBOL_MAP(std::string_view name, std::size_t size);
void free_symbol_map(SYMBOL_MAP* map);
void free_labels(std::span<LABEL* const> labels);
void free_label(LABEL* label);

std::uint32_t hash_fat_name(FatView name);
std::uint32_t hash_tuple_ids(std::span<const LABEL_ID> components);
std::uint32_t hash_label(const LABEL& label);
int compare_labels(const LABEL& a, const LABEL& b);

// An absent label gives the id DUMMY_SYMBOL.
LabelResult find_symbol_in_map(const SYMBOL_MAP& map, const LABEL& label, LABEL_ID& id);
LabelResult find_name_in_map(const SYMBOL_MAP& map, FatView name, LABEL_ID& id);

// Enters a label that the map does not hold, as its last.
LabelResult intern_new_symbol(SYMBOL_MAP& map, std::unique_ptr<LABEL> label);
// Finds or adds a plain name. Here and below, a failure gives the id NO_LABEL.
LabelResult intern_symbol_name(SYMBOL_MAP& map, LABEL_ID& id, FatView name);

// The label table.

// Does nothing when the table exists. After a failure there is no table.
LabelResult init_symbol_package();
void reclaim_symbol_package();

// Null while the symbol package is not set up.
extern SYMBOL_MAP* label_table;
// The shared string "KEYWORD".
const FAT_CHAR* keyword_name();

inline std::size_t label_count() { return label_table->labels.size(); }
inline const LABEL& label_of(LABEL_ID id) { return *label_table->labels[id]; }

// An absent label gives the id NO_LABEL.
LabelResult find_label(const LABEL& label, LABEL_ID& id);
LabelResult find_atomic_label(FatView name, LABEL_ID& id);
LabelResult find_tuple_label(std::span<const LABEL_ID> components, LABEL_ID& id);

// Recognises flag diacritics. The empty name is an ordinary one.
LabelResult intern_atomic_label(FatView name, LABEL_ID& id);
// The name is in the current encoding; the empty name and the byte 0 are EPSILON.
LabelResult intern_thin_label(LABEL_ID& id, std::string_view name);
LabelResult intern_char_label(char byte, LABEL_ID& id);
// Gives `illegal` for any failure, and also when the name does not begin with a legal UTF-8 sequence.
LabelResult intern_utf8_label(LABEL_ID& id, std::string_view name);

// A tuple of one symbol is that symbol, and there is none of no symbols.
LabelResult intern_tuple_label(std::span<const LABEL_ID> components, LABEL_ID& id);
LabelResult make_new_tuple_label(std::vector<LABEL_ID> components, LABEL_ID& id);
// Reports a tuple that was given as the component of another.
void TUPLE_ERROR(LABEL_ID id);

// A symbol is its own upper and lower side.
inline LABEL_ID upper_id(LABEL_ID id) { return label_of(id).is_tuple() ? label_of(id).components[0] : id; }
inline LABEL_ID lower_id(LABEL_ID id) { return label_of(id).is_tuple() ? label_of(id).components[1] : id; }
inline LABEL_ID side_id(LABEL_ID id, Side side) { return side == Side::upper ? upper_id(id) : lower_id(id); }

// Visits the upper symbol, the lower symbol, or both.
template <class Visit>
void for_each_side_symbol(LABEL_ID id, Side side, Visit visit) {
  if (side != Side::lower) visit(upper_id(id));
  if (side != Side::upper) visit(lower_id(id));
}

// Returns a count as the printers of fat_printing.h do. With `escape`, a one-character name that could be
// misread is quoted.
int print_label(LABEL_ID id, std::FILE* stream, bool escape);

// The order for listing labels: EPSILON, OTHER, symbols by name, tuples, ALTCHAIN. All give -1, 0 or 1.
int label_order(const void* a, const void* b);  // Of two LABEL_IDs, for qsort.
int compare_label_ids(LABEL_ID a, LABEL_ID b);
int compare_labels_by_name(const LABEL& a, const LABEL& b);
int compare_atomic_labels(const LABEL& a, const LABEL& b);

}  // namespace fsm
