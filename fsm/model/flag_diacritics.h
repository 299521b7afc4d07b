// A flag diacritic is a symbol named like @P.CASE.upper@. On an arc it consumes no input; it sets or tests
// the value of an attribute along the path, so that a network can forbid combinations of its parts without
// growing.

#pragma once

#include "fsm/model/network.h"

namespace fsm {

// Names are terminated here.
bool is_flag_diacritic(const FAT_CHAR* name);
// Whether only the closing '@' is left.
bool is_flag_end(const FAT_CHAR* position);
// A name that begins with '@' but has no known action is an error.
FlagAction FLAG_DIACR_ACTION(const FAT_CHAR* name);
// The next '.' or '@'. Without one the result is null or, after reporting it, the terminator.
const FAT_CHAR* EXTRACT_NEXT_COMPONENT(const FAT_CHAR* position, bool report);
// Interns the attribute and the value. Returns null on failure.
FLAG_DIACR* MAKE_FLAG_DIACR(const FAT_CHAR* name);

// The maps of attribute and value names. In both, id 0 is the empty name and means none.
bool init_flag_maps();
void free_flag_maps();
std::size_t attribute_count();
std::size_t value_count();
LabelResult intern_flag_attribute(LABEL_ID& id, FatView name);
LabelResult intern_flag_value(LABEL_ID& id, FatView name);
LabelResult intern_in_label_table(LABEL_ID& id, FatView name);

inline bool is_flag_symbol(LABEL_ID id) { return label_of(id).flag != nullptr; }
bool network_has_flag_symbols(NETWORK& net);
// Records in the network's flags on which sides its labels have flag diacritics.
void mark_flag_sides(NETWORK& net);

// A register has an entry for each attribute known when it is made: 0 for unset, a value, or a value with the
// top bit set for "anything but that". Returns null on failure.
ALPHABET* make_flag_register();
// Returns whether the path may go on. The register changes only when it may, and only at the flag's
// attribute.
bool flag_action(ALPHABET& flag_register, const FLAG_DIACR& flag);

}  // namespace fsm
