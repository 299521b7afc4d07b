/*
 * Turns names and component ids into label ids in the global table, and prints and orders those
 * ids. Interning looks a label up first and builds an owned LABEL when that finds none; enter then
 * hands it to the table and reads back the id. Thin names are converted to fat ones on the way.
 * init_symbol_package must have succeeded before labels are looked up, since label_table is
 * dereferenced unchecked.
 */
#include "fsm/model/label.h"

#include <algorithm>
#include <utility>

#include "fsm/model/flag_diacritics.h"
#include "fsm/model/fst_context.h"
#include "fsm/support/fat_printing.h"
#include "fsm/support/io.h"
#include "fsm/support/utf8.h"
#include "platform/scope_exit.h"

namespace fsm {
namespace {

constexpr std::size_t kLabelTableSize = 100;
// The position of a name is its id, so this order must match the constants in label.h: the single
// space is at index 5, which is SPACE_SYMBOL.
constexpr FatView kReservedNames[RESERVED_LABEL_COUNT] = {
    u"**EPSILON**", u"**OTHER**", u"**DUMMY_SYMBOL**", u"**BOUNDARY_SYMBOL**", u"*ALTCHAIN*",
    u" ",           u"*",         u"_DET_EPSILON_"};

// Copies the name, because the caller's view may point into a temporary buffer, and aims
// label->name at the copy that the label owns.
std::unique_ptr<LABEL> make_atomic_label(FatView name, const char* routine) {
  std::unique_ptr label = allocating(routine, [] { return std::make_unique<LABEL>(); });
  if (label) label->name_storage = FAT_STR_COPY(name, routine);
  if (!label || !label->name_storage) return nullptr;
  label->name = {label->name_storage.get(), name.size()};
  return label;
}

// A null label is one that could not be made.
LabelResult enter(SYMBOL_MAP& map, std::unique_ptr<LABEL> label, LABEL_ID& id) {
  const LabelResult result = label ? intern_new_symbol(map, std::move(label)) : LabelResult::no_memory;
  // The label has been moved away by now, so its id is read from the map's last entry, where
  // intern_new_symbol puts it.
  id = result == LabelResult::ok ? map.labels.back()->id : NO_LABEL;
  return result;
}

LabelResult intern_converted(std::string_view name, const FAT_CHAR* (*convert)(std::string_view),
                             LABEL_ID& id) {
  id = name.empty() ? EPSILON : NO_LABEL;
  if (name.empty()) return LabelResult::ok;
  const FAT_CHAR* converted = convert(name);
  return converted ? intern_atomic_label(converted, id) : LabelResult::no_memory;
}

int print_name(FatView name, std::FILE* stream, bool escape) {
  // Includes 0 and ?, which print_label writes for EPSILON and OTHER, so that symbols with those
  // names can be told apart from them.
  constexpr const char* kSpecial = " 0\n?%\t\r\v\b\f";
  if (escape && name.size() == 1) {
    return (names_are_utf8() ? print_utf8_string_quoted : print_fat_string_quoted)(name, stream, kSpecial);
  }
  return (names_are_utf8() ? print_utf8_string : print_fat_string_plain)(name, stream);
}

int print_directly(std::string_view text, std::FILE* stream) {
  std::fwrite(text.data(), 1, text.size(), stream);
  return static_cast<int>(text.size());
}

// Three labels have fixed places around all others.
int rank_of(LABEL_ID id) { return id == EPSILON ? -2 : id == OTHER ? -1 : id == ALTCHAIN ? 1 : 0; }

}  // namespace

SYMBOL_MAP* label_table = nullptr;

LabelResult init_symbol_package() {
  if (label_table) return LabelResult::ok;
  // Runs on each early return below, so that a half-filled table is not left for the next call to
  // mistake for a finished one.
  platform::ScopeExit undo(reclaim_symbol_package);
  label_table = MAKE_SYMBOL_MAP("Symbol names", kLabelTableSize);
  if (!label_table) return LabelResult::no_memory;
  for (const FatView name : kReservedNames) {
    LABEL_ID id = NO_LABEL;
    if (const LabelResult result = intern_atomic_label(name, id); result != LabelResult::ok) return result;
  }
  if (!init_flag_maps()) return LabelResult::no_memory;
  undo.dismiss();
  return LabelResult::ok;
}

void reclaim_symbol_package() {
  free_flag_maps();
  free_symbol_map(std::exchange(label_table, nullptr));
}

const FAT_CHAR* keyword_name() { return u"KEYWORD"; }

LabelResult find_label(const LABEL& label, LABEL_ID& id) {
  const LabelResult result = find_symbol_in_map(*label_table, label, id);
  // For an absent label the map search gives DUMMY_SYMBOL, which is a real label here, so it is
  // replaced.
  if (result != LabelResult::ok) id = NO_LABEL;
  return result;
}

LabelResult find_atomic_label(FatView name, LABEL_ID& id) { return find_label(LABEL{.name = name}, id); }

LabelResult find_tuple_label(std::span<const LABEL_ID> components, LABEL_ID& id) {
  // Only two or more components need a search; a single one, say 9, comes back as id 9 itself.
  if (components.size() > 1) return find_label(LABEL{.components = components}, id);
  id = components.empty() ? NO_LABEL : components[0];
  return components.empty() ? LabelResult::illegal : LabelResult::ok;
}

LabelResult intern_symbol_name(SYMBOL_MAP& map, LABEL_ID& id, FatView name) {
  if (find_name_in_map(map, name, id) == LabelResult::ok) return LabelResult::ok;
  return enter(map, make_atomic_label(name, "intern_symbol_name"), id);
}

LabelResult intern_atomic_label(FatView name, LABEL_ID& id) {
  if (find_atomic_label(name, id) == LabelResult::ok) return LabelResult::ok;
  std::unique_ptr label = make_atomic_label(name, "intern_atomic_label");
  // The record comes first, so that a failure cannot leave a flag diacritic in the table as a plain symbol.
  if (label && is_flag_diacritic(label->name.data())) {
    label->flag.reset(MAKE_FLAG_DIACR(label->name.data()));
    // Dropping the label makes enter report no_memory and add nothing.
    if (!label->flag) label.reset();
  }
  return enter(*label_table, std::move(label), id);
}

LabelResult intern_thin_label(LABEL_ID& id, std::string_view name) {
  return intern_converted(name, names_are_utf8() ? UTF8_THIN_TO_TEMP_FAT : THIN_TO_TEMP_FAT, id);
}

LabelResult intern_char_label(char byte, LABEL_ID& id) {
  // The view covers the parameter itself, which lives until the call returns. Byte 0 gives a view
  // of length 0, and so EPSILON.
  return intern_thin_label(id, {&byte, byte != 0 ? 1U : 0U});
}

LabelResult intern_utf8_label(LABEL_ID& id, std::string_view name) {
  const bool interned = intern_converted(name, UTF8_THIN_TO_TEMP_FAT, id) == LabelResult::ok;
  const bool legal = name.empty() || is_legal_utf8_sequence(name.data(), name.data() + name.size());
  return interned && legal ? LabelResult::ok : LabelResult::illegal;
}

LabelResult intern_tuple_label(std::span<const LABEL_ID> components, LABEL_ID& id) {
  for (const LABEL_ID component : components) {
    if (label_of(component).is_tuple()) TUPLE_ERROR(component);
  }
  if (const LabelResult result = find_tuple_label(components, id); result != LabelResult::absent)
    return result;
  std::vector<LABEL_ID> copy;
  if (!allocating("intern_tuple_label", [&] { copy.assign(components.begin(), components.end()); })) {
    return LabelResult::no_memory;
  }
  return make_new_tuple_label(std::move(copy), id);
}

// Does not look for an equal tuple first; the caller must know that there is none, as
// intern_tuple_label does.
LabelResult make_new_tuple_label(std::vector<LABEL_ID> components, LABEL_ID& id) {
  std::unique_ptr label = allocating("make_new_tuple_label", [] { return std::make_unique<LABEL>(); });
  if (label) {
    label->component_storage = std::move(components);
    // Set after the move, so that the span covers the storage the label now owns.
    label->components = label->component_storage;
  }
  return enter(*label_table, std::move(label), id);
}

void TUPLE_ERROR(LABEL_ID id) {
  print_label(id, stderr, true);
  raise_error("Tuple as a tuple constituent", "TUPLE_ERROR", id);
}

int print_label(LABEL_ID id, std::FILE* stream, bool escape) {
  if (id == EPSILON) return print_directly("0", stream);
  if (id == OTHER) return print_directly("?", stream);
  if (id == BOUNDARY_SYMBOL) return print_directly(".#.", stream);
  const LABEL& label = label_of(id);
  if (!label.is_tuple()) return print_name(label.name, stream, escape);

  int count = 0;
  for (const LABEL_ID component : label.components) {
    // The count is 0 just before the first component, since the bracket itself adds 1. The tuple
    // of EPSILON and OTHER counts 2 after the first component, 4 after the second, and 5 with the
    // closing bracket.
    count += print_directly(count == 0 ? "<" : ":", stream);
    count += print_label(component, stream, escape);
  }
  io_putc('>', stream);
  return count + 1;
}

int label_order(const void* a, const void* b) {
  return compare_label_ids(*static_cast<const LABEL_ID*>(a), *static_cast<const LABEL_ID*>(b));
}

int compare_label_ids(LABEL_ID a, LABEL_ID b) {
  // Names matter only between equal ranks: EPSILON (-2) against ALTCHAIN (1) gives -1 at once,
  // while two ordinary symbols both have rank 0.
  if (rank_of(a) != rank_of(b)) return rank_of(a) < rank_of(b) ? -1 : 1;
  return compare_labels_by_name(label_of(a), label_of(b));
}

int compare_labels_by_name(const LABEL& a, const LABEL& b) {
  // Symbols come before tuples. Two tuples are ordered by upper symbol, then by lower; components
  // past the second do not count.
  if (a.is_tuple() != b.is_tuple()) return a.is_tuple() ? 1 : -1;
  if (!a.is_tuple()) return compare_atomic_labels(a, b);
  const int upper = compare_atomic_labels(label_of(a.components[0]), label_of(b.components[0]));
  return upper != 0 ? upper : compare_atomic_labels(label_of(a.components[1]), label_of(b.components[1]));
}

int compare_atomic_labels(const LABEL& a, const LABEL& b) {
  return std::clamp(FAT_STR_COLLATE(a.name, b.name), -1, 1);
}

}  // namespace fsm
