/*
 * Stores labels by id and finds them by content. The vector owns the labels, and a label's
 * position in it is its id; the hash table maps a pointer to each label to that id. Atoms are
 * hashed and compared by name, tuples by the ids of their components, and the two functions must
 * agree on what makes labels equal.
 */
#include <algorithm>
#include <bit>

#include "fsm/model/label.h"
#include "fsm/support/io.h"

namespace fsm {
namespace {

constexpr std::size_t kBuckets = 257;

const LABEL& as_label(HashKey key) { return *static_cast<const LABEL*>(key); }
std::uint32_t hash_key(HashKey key) { return hash_label(as_label(key)); }
int compare_keys(HashKey a, HashKey b) { return compare_labels(as_label(a), as_label(b)); }

std::uint32_t mix_byte(std::uint32_t hash, std::uint32_t byte) {
  // The top four bits are folded back into bits 4 to 7 and cleared, so the next shift loses
  // nothing. For example, 0x0ABCDEF1 and byte 0x41 give 0xABCDEF51, which becomes 0x0BCDEFF1.
  hash = (hash << 4) + byte;
  const std::uint32_t top = hash & 0xF0000000;
  return hash ^ (top >> 24) ^ top;
}

}  // namespace

SYMBOL_MAP::~SYMBOL_MAP() { free_labels(labels); }

SYMBOL_MAP* MAKE_SYMBOL_MAP(std::string_view name, std::size_t size) {
  return allocating("MAKE_SYMBOL_MAP", [&] {
    auto map = std::make_unique<SYMBOL_MAP>();
    map->ids.reset(MAKE_HASH_TABLE(kBuckets, name));
    // A map without its table would fail at the first lookup, so none is handed out half made.
    if (!map->ids) throw std::bad_alloc();
    map->growth_step = size;
    map->labels.reserve(size);
    return map.release();
  });
}

void free_symbol_map(SYMBOL_MAP* map) { delete map; }

void free_labels(std::span<LABEL* const> labels) { std::ranges::for_each(labels, free_label); }

void free_label(LABEL* label) { delete label; }

std::uint32_t hash_fat_name(FatView name) {
  std::uint32_t hash = 0;
  for (const FAT_CHAR c : name) {
    if (!is_thin(c)) hash = mix_byte(hash, c >> 8);
    hash = mix_byte(hash, c & 0xFF);
  }
  return hash;
}

std::uint32_t hash_tuple_ids(std::span<const LABEL_ID> components) {
  std::uint32_t hash = ':';
  // Each id gets just the room it needs. The ids 5 and 3 take 58, the code of ':', to 58 * 8 + 5 =
  // 469 and then to 469 * 4 + 3 = 1879. An id of 0 leaves the hash unchanged, so compare_labels
  // has to tell such tuples apart.
  for (const LABEL_ID id : components) hash = (hash << std::bit_width(id)) + id;
  return hash;
}

std::uint32_t hash_label(const LABEL& label) {
  return label.is_tuple() ? hash_tuple_ids(label.components) : hash_fat_name(label.name);
}

int compare_labels(const LABEL& a, const LABEL& b) {
  // Arity comes first so that the component lists below are equally long, and `y` can be read
  // whenever `x` stops short of the end.
  if (a.arity() != b.arity()) return static_cast<int>(a.arity()) - static_cast<int>(b.arity());
  if (!a.is_tuple()) return FAT_STR_COMPARE(a.name, b.name);
  const auto [x, y] = std::ranges::mismatch(a.components, b.components);
  return x == a.components.end() ? 0 : *x - *y;
}

LabelResult find_symbol_in_map(const SYMBOL_MAP& map, const LABEL& label, LABEL_ID& id) {
  HashValue value = 0;
  const bool found = HASH_LOOKUP(*map.ids, &label, hash_key, compare_keys, value);
  id = found ? static_cast<LABEL_ID>(value) : DUMMY_SYMBOL;
  return found ? LabelResult::ok : LabelResult::absent;
}

LabelResult find_name_in_map(const SYMBOL_MAP& map, FatView name, LABEL_ID& id) {
  // The label made here only borrows the name for the length of the lookup.
  return find_symbol_in_map(map, LABEL{.name = name}, id);
}

LabelResult intern_new_symbol(SYMBOL_MAP& map, std::unique_ptr<LABEL> label) {
  const std::size_t count = map.labels.size();
  if (count > MAX_LABEL) {
    io_fprintf(stderr, "** ERROR: Too many labels. Maximum id number is %d\n", MAX_LABEL);
    raise_error("Cannot continue", "intern_new_symbol", count);
    return LabelResult::too_many;
  }
  // Leaves room for at least one more label even when the step is 0, and for no id above
  // MAX_LABEL. With 100 labels and a step of 50 it is 151, if MAX_LABEL allows that.
  const std::size_t larger = std::min<std::size_t>(count + map.growth_step, MAX_LABEL) + 1;
  if (count == map.labels.capacity() &&
      !allocating("INTERN_NEW_LABEL", [&] { map.labels.reserve(larger); })) {
    return LabelResult::no_memory;
  }
  label->id = static_cast<LABEL_ID>(count);
  // The table now points at the label, so nothing may fail from here on. That is why the room in
  // the vector was reserved first.
  if (!HASH_INSERT(*map.ids, label.get(), label->id, hash_key, compare_keys)) {
    out_of_memory_error("INTERN_NEW_SYMBOL");
    return LabelResult::no_entry;
  }
  map.labels.push_back(label.release());
  return LabelResult::ok;
}

}  // namespace fsm
