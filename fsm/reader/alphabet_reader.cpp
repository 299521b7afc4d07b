/*
 * Reads the symbols and labels of a network from a byte source. The atoms come first and are
 * interned into a temporary list, behind EPSILON and OTHER. Then come a label count, an arity, and
 * for each label as many indexes into that list as the arity says; these become label ids in
 * net.labels. GET_ALPHABET also builds sigma from the atoms, while GET_LABEL_ALPHABET leaves it
 * unset.
 */
#include "fsm/reader/alphabet_reader.h"

#include <limits>

#include "fsm/reader/values.h"

namespace fsm {
namespace {

constexpr const char* kReaderName = "NETWORK_FROM_FILE";
constexpr std::size_t kFirstAtom = 2;
// In a tuple, another way of writing OTHER.
constexpr std::int32_t kUnknownComponent = -1;

bool can_hold_atoms(ObjectKind kind) {
  return kind == ObjectKind::symbol_names || (kind >= ObjectKind::any && kind <= ObjectKind::io_symbol);
}

LabelResult intern_atom(const OBJECT& atom, LABEL_ID& id) {
  switch (atom.kind) {
    case ObjectKind::integer: {
      // A number is interned under its decimal text, so the integer 12 and the string "12" name
      // the same label.
      const FAT_STR digits = INTEGER_TO_FSTRING(atom.number());
      return digits ? intern_atomic_label(digits.get(), id) : LabelResult::no_memory;
    }
    case ObjectKind::character: {
      const FAT_CHAR name[] = {static_cast<FAT_CHAR>(atom.number()), 0};
      return intern_atomic_label(name, id);
    }
    case ObjectKind::string:
    case ObjectKind::io_symbol:
      return intern_atomic_label(atom.text(), id);
    default:
      raise_error("Unimplemented object type", "get_atoms", static_cast<int>(atom.kind));
      return LabelResult::wrong_kind;
  }
}

LABEL_ID atom_at(const ALPHABET& atoms, std::int32_t index) {
  // Index 0 is EPSILON, 1 is OTHER and 2 the first atom from the file.
  if (index < 0 || index >= std::ssize(atoms.entries())) invalid_file("no such atom", index);
  return atoms.items[index];
}

// `components` has the network's arity. Gives NO_LABEL when the tuple cannot be interned.
LABEL_ID read_label(ByteSource& source, const ALPHABET& atoms, std::span<LABEL_ID> components) {
  if (components.size() == 1) return atom_at(atoms, read_signed_varint(source));

  bool all_equal = true;
  std::int32_t previous = kUnknownComponent;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::int32_t index = read_signed_varint(source);
    // `previous` starts as -1, so -1 may stand only at the front of a tuple: -1 -1 3 is accepted,
    // 3 -1 is an error.
    if (index < 0 && (index != kUnknownComponent || previous != kUnknownComponent)) {
      raise_error("Illegal negative label", "GET_ALPHABET", index);
    }
    components[i] = index < 0 ? OTHER : atom_at(atoms, index);
    // A tuple that repeats one index stands for the single label, so 3 3 gives atom 3 itself. The
    // index -1 is kept out of this: 1 1 gives plain OTHER, but -1 -1 gives a tuple of two OTHERs.
    all_equal = all_equal && index >= 0 && (i == 0 || index == previous);
    previous = index;
  }
  LABEL_ID id = components[0];
  if (!all_equal) intern_tuple_label(components, id);
  return id;
}

bool read_labels(NETWORK& net, ByteSource& source, const ALPHABET& atoms) {
  const std::int32_t count = read_signed_varint(source);
  const std::int32_t arity = read_signed_varint(source);
  if (count < 0) invalid_file("negative label count", count);
  if (arity < 1 || arity > std::numeric_limits<std::int16_t>::max()) invalid_file("bad arity", arity);
  net.arity = arity;
  net.labels = MAKE_ALPH(count, AlphType::label_list);
  std::vector<LABEL_ID> components;
  if (!net.labels || !allocating(kReaderName, [&] { components.resize(arity); })) return false;

  for (LABEL_ID& label : net.labels->entries()) {
    // On failure the partly filled list stays on the network, which owns it.
    label = read_label(source, atoms, components);
    if (label == NO_LABEL) return false;
  }
  // EPSILON stays in the list for now, because the arcs in the file refer to labels by their
  // position in it.
  net.flags.set(NetFlag::epsilon_free, !net.labels->contains(EPSILON));
  return true;
}

bool mentions_other(LABEL_ID id) {
  return id == OTHER || std::ranges::count(label_of(id).components, OTHER) > 0;
}

}  // namespace

OwnedAlphabet get_atoms(ByteSource& source, LABEL_ID& highest_id) {
  const std::unique_ptr names = get_sequence(source);
  if (!names) return nullptr;
  // The sequence reader leaves the kind of an empty sequence unchecked, so an empty one is refused here too.
  if (!can_hold_atoms(names->element_kind)) {
    raise_error("Illegal symbol type", "get_atoms", static_cast<int>(names->element_kind));
    return nullptr;
  }
  OwnedAlphabet atoms(MAKE_ALPH(kFirstAtom + names->items.size(), AlphType::label_list));
  if (!atoms) return nullptr;
  atoms->items[0] = EPSILON;
  atoms->items[1] = OTHER;
  LABEL_ID* id = atoms->items + kFirstAtom;
  for (const OBJECT& name : names->items) {
    if (intern_atom(name, *id) != LabelResult::ok) return nullptr;
    // Only ever raised, so the caller must set a starting value. The fixed EPSILON and OTHER are
    // not counted.
    highest_id = std::max(highest_id, *id++);
  }
  return atoms;
}

bool GET_ALPHABET(NETWORK& net, ByteSource& source) {
  LABEL_ID highest_id = EPSILON;
  const OwnedAlphabet atoms = get_atoms(source, highest_id);
  if (!atoms || !read_labels(net, source, *atoms)) return false;

  const bool has_other = std::ranges::any_of(net.labels->entries(), mentions_other);
  // The vector is indexed by id, so a highest id of 40 needs 41 places. OTHER is allowed for
  // separately, since it enters sigma only when some label mentions it; atoms enter even when no
  // label uses them.
  net.sigma = MAKE_ALPH(std::max(highest_id, has_other ? OTHER : EPSILON) + 1, AlphType::binary_vector);
  if (!net.sigma) return false;
  // The vector is long enough, so these cannot fail.
  for (const LABEL_ID id : atoms->entries().subspan(kFirstAtom)) alph_add_label(net.sigma, id);
  if (has_other) alph_add_label(net.sigma, OTHER);
  return true;
}

bool GET_LABEL_ALPHABET(NETWORK& net, ByteSource& source) {
  LABEL_ID highest_id = EPSILON;
  const OwnedAlphabet atoms = get_atoms(source, highest_id);
  return atoms && read_labels(net, source, *atoms);
}

void REMOVE_EPSILON(ALPHABET& labels) {
  const std::span ids = labels.entries();
  // The rest keep their order but move up: in a, EPSILON, b the index of b falls from 2 to 1. Arcs
  // that name labels by index must therefore have been read before this.
  const auto removed = static_cast<std::size_t>(ids.end() - std::remove(ids.begin(), ids.end(), EPSILON));
  labels.length -= removed;
  if (removed != 1) raise_error(removed == 0 ? "No epsilons?" : "Two epsilons?", "REMOVE_EPSILON");
}

NETWORK* network_out_of_memory() {
  out_of_memory_error(kReaderName);
  return nullptr;
}

}  // namespace fsm
