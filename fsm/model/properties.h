// The named values that a network carries.

#pragma once

#include <variant>
#include <vector>

#include "fsm/model/network.h"

namespace fsm {

// The standard names and the names of labels are shared: a property may point at one without owning it.
bool is_standard_name(const FAT_CHAR* name);
bool is_label_name(const FAT_CHAR* name);
// Frees a string that is not shared.
void free_name_string(const FAT_CHAR* name);
using Name = Owner<const FAT_CHAR, free_name_string>;

inline bool names_differ(const FAT_CHAR* a, const FAT_CHAR* b) { return a != b; }

// Makes the table of standard names unless it exists. Returns false on failure.
bool init_property_names();
void free_property_names();
// The string becomes shared, and must outlive the table.
bool register_name(const FAT_CHAR* name);
// The table owns the result, which is null on failure.
const FAT_CHAR* register_thin_name(std::string_view name);

inline constexpr FatView kEqvVectorName = u"EQV-VECTOR";
inline constexpr FatView kSavedSigmaName = u"SAVED-SIGMA";
inline constexpr FatView kSigmaName = u"SIGMA";
inline constexpr FatView kVectorizeName = u"VECTORIZE-N";
inline constexpr FatView kNilName = u"NIL";
inline constexpr FatView kOtherName = u"OTHER";

// The numbers are those of the file format. The negative ones describe only the elements of sequences.
enum class ObjectKind : std::int32_t {
  symbol_names = -3,  // Strings.
  any = -1,           // Each element has a kind of its own.
  integer = 0,
  character = 1,
  string = 2,
  io_symbol = 3,
  array = 4,
  list = 5,
  byte_block = 6,
};

struct SEQUENCE;
using BYTE_BLOCK = std::vector<std::uint8_t>;

struct OBJECT {
  // Each is for objects of the kinds that hold such a value.
  std::int32_t number() const { return std::get<std::int32_t>(value); }
  FatView text() const { return std::get<Name>(value).get(); }
  const SEQUENCE& sequence() const { return *std::get<std::unique_ptr<SEQUENCE>>(value); }
  const BYTE_BLOCK& bytes() const { return *std::get<std::unique_ptr<BYTE_BLOCK>>(value); }

  ObjectKind kind = ObjectKind::integer;
  std::variant<std::int32_t, Name, std::unique_ptr<SEQUENCE>, std::unique_ptr<BYTE_BLOCK>> value;
};

struct SEQUENCE {
  ObjectKind element_kind = ObjectKind::any;
  std::vector<OBJECT> items;
};

struct PROP {
  Name name;
  std::unique_ptr<OBJECT> value;
  PROP* next = nullptr;
};

// Replaces the value of a property of that name, or appends a new one. Returns false when out of memory.
bool ADD_PROP(NETWORK& net, Name name, std::unique_ptr<OBJECT> value);
const OBJECT* get_prop(const NETWORK& net, FatView name);
// Unlinks the property and hands it to the caller; null when there is none.
PROP* remove_saved_sigma_prop(NETWORK& net);

// All ignore null.
void free_props(NETWORK& net);
void free_prop(PROP* prop);
void free_object(OBJECT* object);
void free_sequence(SEQUENCE* sequence);

}  // namespace fsm
