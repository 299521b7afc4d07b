/*
 * Turns the label lists kept in a network's properties into alphabets, and expands a reduced label
 * set to the labels it stands for. PROP_VAL_TO_ALPH gathers ids in the global label list, and
 * RESTORE_LABEL_SET builds from them a map that is cached on the network. make_label_classes
 * inverts that map, and expand_reduced_labels applies the result to the arc labels. The global
 * list is shared, so reading a property list overwrites what it held.
 */
#include "fsm/model/label_sets.h"

#include <utility>

#include "fsm/model/label_vector.h"
#include "fsm/model/network_alphabets.h"
#include "fsm/support/io.h"

namespace fsm {
namespace {

constexpr int kUsualClassCount = 80;

int number_of(ObjectKind kind) { return static_cast<int>(kind); }

bool is_reduced(const NETWORK* net) { return net && net->flags.has(NetFlag::reduced_label_set); }

// Classes are numbered from 1 as they first appear, and the first label of each stands for it.
ALPHABET* map_to_representatives(std::span<const LABEL_ID> labels, const SEQUENCE& classes) {
  if (classes.items.size() != labels.size()) {
    raise_error("Bad length for EQV_VECTOR", "RESTORE_LABEL_SET", classes.items.size());
    return nullptr;
  }
  // A vector indexed by label id, with a mark for each listed label; the loop replaces the marks
  // by representatives. Labels 10, 11, 12, 13 with classes 1, 2, 1, 2 end as 10, 11, 10, 11.
  OwnedAlphabet map(make_alph_of(labels, AlphType::binary_vector));
  const std::unique_ptr<LAB_VECTOR> representatives(MAKE_LAB_VECTOR(kUsualClassCount));
  if (!map || !representatives) return nullptr;

  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::int32_t number = classes.items[i].number();
    // Class 0 wraps to a huge index, so the one comparison below catches it as well as a class
    // that skips ahead, such as 3 when just class 1 has been seen.
    const auto index = static_cast<std::size_t>(number) - 1;
    if (index > representatives->length || labels[i] == NO_LABEL) {
      raise_error("Bad class in EQV_VECTOR", "RESTORE_LABEL_SET", number);
      return nullptr;
    }
    if (index == representatives->length && lab_vector_push(*representatives, labels[i]) == 0) return nullptr;
    map->items[labels[i]] = representatives->slots[index];
  }
  return map.release();
}

// With the kind symbol_names the elements are plain text; with any, each element tells its own
// kind. A failure shows as NO_LABEL in the id.
LABEL_ID alphabet_element(const OBJECT& element, ObjectKind element_kind) {
  LABEL_ID id = NO_LABEL;
  if (element_kind == ObjectKind::symbol_names) {
    name_to_label_id(element.text(), id);
  } else if (element_kind != ObjectKind::any) {
    raise_error("Illegal symbol type", "PROP_VAL_TO_ALPH", number_of(element_kind));
  } else if (element.kind == ObjectKind::array) {
    obj_to_tuple_id(element, id);
  } else {
    OBJ_TO_SYMBOL_ID(element, id);
  }
  return id;
}

}  // namespace

ALPHABET* RESTORE_LABEL_SET(NETWORK& net) {
  if (!is_reduced(&net)) {
    io_fprintf(stderr, "The labelset has not been reduced.\n");
    return nullptr;
  }
  // The map is made once and kept on the network; a failed attempt is not remembered, so the next
  // call tries again.
  if (net.restored_label_set) return net.restored_label_set;
  OwnedAlphabet full;
  const SEQUENCE* classes = nullptr;
  // Both are looked for, so that a network lacking both properties is told of both.
  const bool has_labels = get_full_label_alphabet(net, full);
  if (!get_eqv_vector(net, classes) || !has_labels) return nullptr;
  return net.restored_label_set = map_to_representatives(full->entries(), *classes);
}

bool get_full_label_alphabet(const NETWORK& net, OwnedAlphabet& labels) {
  const OBJECT* value = get_prop(net, kSigmaName);
  if (!value || value->kind != ObjectKind::list) {
    io_fprintf(stderr, "Cannot find the full label alphabet.\n");
    return false;
  }
  // A list keeps the order of the property, which map_to_representatives needs to pair label i
  // with class i.
  labels.reset(PROP_VAL_TO_ALPH(*value, AlphType::label_list));
  return labels != nullptr;
}

bool get_eqv_vector(const NETWORK& net, const SEQUENCE*& classes) {
  const OBJECT* value = get_prop(net, kEqvVectorName);
  if (!value || value->kind != ObjectKind::array || value->sequence().element_kind != ObjectKind::integer) {
    io_fprintf(stderr, "Cannot find the equivalence class map.\n");
    return false;
  }
  classes = &value->sequence();
  return true;
}

std::unique_ptr<LABEL_CLASSES> make_label_classes(NETWORK* net) {
  if (!is_reduced(net)) return nullptr;
  const ALPHABET* representatives = RESTORE_LABEL_SET(*net);
  // The arc labels must be in vector form before their length is used below: it is then a bound on
  // label ids, not a count of labels.
  if (!representatives || !LABEL_TO_BINARY(net->labels ? net->labels : labels_from_arcs(*net)))
    return nullptr;
  std::unique_ptr result = allocating("make_label_classes", [&] {
    return std::make_unique<LABEL_CLASSES>(LABEL_CLASSES{std::vector<OwnedAlphabet>(net->labels->length)});
  });
  if (!result) return nullptr;

  bool complete = true;
  for_each_member(representatives, [&](LABEL_ID id) {
    if (representatives->items[id] >= result->classes.size()) return;  // No arc carries this class.
    // Filed under the representative's id: if 12 maps to 10, it joins classes[10].
    OwnedAlphabet& members = result->classes[representatives->items[id]];
    if (!members) members.reset(MAKE_ALPH(0, AlphType::label_list));
    // The visit does not stop at a failure, so complete stays false from then on and keeps further
    // labels from being appended.
    complete = complete && members && alph_append_label(*members, id);
  });
  for (const OwnedAlphabet& members : result->classes) sort_label_alphabet(members.get());
  return complete ? std::move(result) : nullptr;
}

void free_label_classes(std::unique_ptr<LABEL_CLASSES>& classes) { classes.reset(); }

ALPHABET* expand_reduced_labels(NETWORK* net, std::unique_ptr<LABEL_CLASSES>& classes) {
  if (!is_reduced(net) || (!net->labels && !labels_from_arcs(*net))) return nullptr;
  // Classes given by the caller are used as they stand, so they must come from this network.
  if (!classes) classes = make_label_classes(net);
  OwnedAlphabet full(classes ? MAKE_ALPH(0, AlphType::binary_vector) : nullptr);
  if (!full) return nullptr;
  // make_label_classes leaves the arc labels as a vector; this brings them back to a list. With 10
  // and 12 in the class of 10, an arc label 10 yields both.
  for_each_member(BINARY_TO_LABEL(net->labels), [&](LABEL_ID representative) {
    for_each_member(classes->members(representative), [&](LABEL_ID id) {
      if (full && !alph_add_label(full.get(), id)) full.reset();
    });
  });
  return full.release();
}

void RECOVER_SIGMA(NETWORK& net) {
  const OBJECT* saved = get_prop(net, kSavedSigmaName);
  if (!saved) {
    SIGMA(net);
    return;
  }
  if (saved->kind == ObjectKind::list) {
    FREE_ALPH(std::exchange(net.sigma, PROP_VAL_TO_ALPH(*saved, AlphType::binary_vector)));
  } else if (!is_nil_symbol(*saved)) {
    raise_error("Unexpected type of SAVED-SIGMA", "RECOVER_SIGMA", number_of(saved->kind));
    return;
  }
  // Reached for a list or NIL. The property goes last because the sigma is read from it; a value
  // of another kind stays in place.
  free_prop(remove_saved_sigma_prop(net));
}

ALPHABET* PROP_VAL_TO_ALPH(const OBJECT& value, AlphType form) {
  if (value.kind != ObjectKind::list) {
    raise_error("Unexpected type of alphabet property", "PROP_VAL_TO_ALPH", number_of(value.kind));
    if (value.kind != ObjectKind::array) return nullptr;
  }
  if (!INIT_LAB_VECTOR()) return nullptr;
  for (const OBJECT& element : value.sequence().items) {
    // A name that could not be interned goes in as NO_LABEL; the loop ends early only when the
    // list cannot grow.
    if (!ADD_LABEL_VECTOR(alphabet_element(element, value.sequence().element_kind))) return nullptr;
  }
  if (form != AlphType::binary_vector && form != AlphType::label_list) {
    raise_error("Bad alphabet type", "PROP_VAL_TO_ALPH", static_cast<int>(form));
    return nullptr;
  }
  return make_alph_of(label_list(), form);
}

LabelResult name_to_label_id(FatView name, LABEL_ID& id) {
  // The table has this label under its reserved name, so kOtherName is answered without a lookup.
  // For other names intern_atomic_label sets the id again.
  id = OTHER;
  return name == kOtherName ? LabelResult::ok : intern_atomic_label(name, id);
}

LabelResult OBJ_TO_SYMBOL_ID(const OBJECT& symbol, LABEL_ID& id) {
  if (symbol.kind == ObjectKind::io_symbol) return name_to_label_id(symbol.text(), id);
  id = NO_LABEL;
  raise_error("Illegal object type", "OBJ_TO_SYMBOL_ID", number_of(symbol.kind));
  return LabelResult::wrong_kind;
}

LabelResult obj_to_tuple_id(const OBJECT& array, LABEL_ID& id) {
  id = NO_LABEL;
  const auto& [kind, elements] = array.sequence();
  if (kind != ObjectKind::string && kind != ObjectKind::any) {
    raise_error("Wrong type of array", "OBJ_TO_TUPLE_ID", number_of(kind));
    return LabelResult::illegal;
  }
  std::vector<LABEL_ID> components;
  if (!allocating("obj_to_tuple_id", [&] { components.resize(array.sequence().items.size()); })) {
    return LabelResult::illegal;
  }
  // Strings are names in themselves; in an array of kind any, each element must be an io_symbol.
  // The first failure leaves the id at NO_LABEL.
  for (std::size_t i = 0; i < components.size(); ++i) {
    const LabelResult result = kind == ObjectKind::string
                                   ? name_to_label_id(elements[i].text(), components[i])
                                   : OBJ_TO_SYMBOL_ID(elements[i], components[i]);
    if (result != LabelResult::ok) return LabelResult::illegal;
  }
  return intern_tuple_label(components, id);
}

bool is_nil_symbol(const OBJECT& value) {
  return value.kind == ObjectKind::io_symbol && value.text() == kNilName;
}

}  // namespace fsm
