/*
 * Keeps the table of shared names and the linked list of properties on each network. A property's
 * name is freed through free_name_string, which first asks the name table and then the label table
 * whether the string is theirs. Properties that point at shared names must therefore be freed
 * while those tables still exist. Adding, finding and unlinking a property all go through one
 * search that gives the link itself.
 */
#include "fsm/model/properties.h"

#include <utility>

#include "fsm/model/fst_context.h"
#include "platform/immortal.h"
#include "platform/scope_exit.h"

namespace fsm {
namespace {

constexpr std::size_t kBuckets = 101;

constexpr std::string_view kStandardNames[] = {
    // Of properties.
    "AUTHORS", "CHARENCODING", "CHARNAMES", "COMPACTED-P", "COMPOUNDHAR", "COPYRIGHT", "DATE", "DIACRITICS",
    "EQV-VECTOR", "FUNCTION", "LANGUAGE", "LITERALNAMES", "NETWORKNAME", "NEUTRALLINKINGCHAR", "OPERATION",
    "POSTFIXLINKINGCHAR", "PREFIXLINKINGCHAR", "SAVED-SIGMA", "SIGMA", "SOURCE", "STATUS", "TAGS",
    "TOOLVERSIONS", "TRANSCRIPT", "TYPE", "VECTORIZE-N", "VERSIONSTRING", "WORD-TO-FILEPOS-MAP",
    // Of values.
    "0", "?", "NIL", "T", "OTHER", "INTERLISP", "LISP"};

struct StandardNames {
  std::unique_ptr<HASH_TABLE> table;
  std::vector<FAT_STR> strings;
};
constinit platform::Immortal<StandardNames> names;

FatView as_name(HashKey key) { return static_cast<const FAT_CHAR*>(key); }
std::uint32_t hash_key(HashKey key) { return hash_fat_name(as_name(key)); }
int compare_keys(HashKey a, HashKey b) { return FAT_STR_COMPARE(as_name(a), as_name(b)); }

// The link that leads to the property of that name, or the one that ends the list.
template <class Link>
Link& find_link(Link& first, FatView name) {
  // Gives a reference to the pointer, so the caller can append at the end or unlink in the middle
  // without a special case for the head. Names are compared by text.
  Link* link = &first;
  while (*link && (*link)->name.get() != name) link = &(*link)->next;
  return *link;
}

}  // namespace

bool is_standard_name(const FAT_CHAR* name) {
  if (!names->table) return false;
  const std::vector<HASH_ENTRY*>& buckets = names->table->buckets;
  // The text picks the bucket, but the address decides: a private copy of "SIGMA" is not a
  // standard name and has to be freed by its owner.
  for (const HASH_ENTRY* entry = buckets[hash_key(name) % buckets.size()]; entry; entry = entry->next) {
    if (entry->key == name || entry->value == reinterpret_cast<HashValue>(name)) return true;
  }
  return false;
}

bool is_label_name(const FAT_CHAR* name) {
  LABEL_ID id = NO_LABEL;
  // The lookup goes by text, and names_differ then compares addresses, so only the label's own
  // string counts.
  return label_table && find_atomic_label(name, id) == LabelResult::ok &&
         !names_differ(label_of(id).name.data(), name);
}

void free_name_string(const FAT_CHAR* name) {
  if (name && !is_standard_name(name) && !is_label_name(name)) delete[] name;
}

bool init_property_names() {
  if (names->table) return true;
  // Without this, a failure halfway would leave a table behind, and the next call would take it
  // for a complete one and return true.
  platform::ScopeExit undo(free_property_names);
  names->table.reset(MAKE_HASH_TABLE(kBuckets, "Names"));
  if (!names->table || !std::ranges::all_of(kStandardNames, register_thin_name) ||
      !register_name(keyword_name())) {
    return false;
  }
  undo.dismiss();
  return true;
}

// Members are assigned in the order of their declaration, so the table goes before the strings
// that its keys point to.
void free_property_names() { *names = {}; }

bool register_name(const FAT_CHAR* name) {
  return HASH_INSERT(*names->table, name, reinterpret_cast<HashValue>(name), hash_key, compare_keys);
}

const FAT_CHAR* register_thin_name(std::string_view name) {
  FAT_STR string = names_are_utf8() ? UTF8_THIN_TO_FAT(name) : THIN_TO_FAT(name);
  const FAT_CHAR* shared = string.get();
  // The string is stored before it is registered, so the table never refers to one without an
  // owner. Moving the owner leaves the characters where they are, which keeps `shared` valid.
  if (!shared || !allocating("register_name", [&] { names->strings.push_back(std::move(string)); }))
    return nullptr;
  return register_name(shared) ? shared : nullptr;
}

bool ADD_PROP(NETWORK& net, Name name, std::unique_ptr<OBJECT> value) {
  PROP*& prop = find_link(net.properties, name.get());
  // At the end of the list `prop` is the null link itself, so this assignment appends. When the
  // property exists it keeps its old name, and the one passed in is released on return.
  if (!prop) prop = allocating("ADD_PROP", [&] { return new PROP{std::move(name)}; });
  if (prop) prop->value = std::move(value);
  return prop != nullptr;
}

const OBJECT* get_prop(const NETWORK& net, FatView name) {
  const PROP* prop = find_link(net.properties, name);
  return prop ? prop->value.get() : nullptr;
}

PROP* remove_saved_sigma_prop(NETWORK& net) {
  PROP*& link = find_link(net.properties, kSavedSigmaName);
  // The unlinked property still points at its former successor. That does no harm to the list,
  // because free_prop deletes a single property and does not follow `next`.
  return link ? std::exchange(link, link->next) : nullptr;
}

void free_props(NETWORK& net) {
  while (net.properties) free_prop(std::exchange(net.properties, net.properties->next));
}

void free_prop(PROP* prop) { delete prop; }

void free_object(OBJECT* object) { delete object; }

void free_sequence(SEQUENCE* sequence) { delete sequence; }

}  // namespace fsm
