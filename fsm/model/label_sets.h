// Alphabets that a file keeps in a network's properties.
//
// A network with a reduced label set has on its arcs only one representative of each class of labels that
// behave alike; its properties SIGMA and EQV-VECTOR list all the labels and their classes. A network from a
// file of type 8 keeps its sigma in SAVED-SIGMA.

#pragma once

#include "fsm/model/properties.h"

namespace fsm {

// The network's own map from each label of the full set to its representative, as a vector that is 0 for
// other labels. Gives null, after a message or an error, when it cannot be made.
ALPHABET* RESTORE_LABEL_SET(NETWORK& net);

// Both return false, after a message on stderr, when the property is missing or of the wrong kind.
bool get_full_label_alphabet(const NETWORK& net, OwnedAlphabet& labels);
bool get_eqv_vector(const NETWORK& net, const SEQUENCE*& classes);

// For each representative, the labels it stands for, in label order.
struct LABEL_CLASSES {
  const ALPHABET* members(LABEL_ID representative) const {
    return representative < classes.size() ? classes[representative].get() : nullptr;
  }

  std::vector<OwnedAlphabet> classes;
};

// Null for a network without a reduced label set, and on failure.
std::unique_ptr<LABEL_CLASSES> make_label_classes(NETWORK* net);
void free_label_classes(std::unique_ptr<LABEL_CLASSES>& classes);
// A new vector of the labels that those on the arcs stand for, or null as above. Makes the classes if need
// be.
ALPHABET* expand_reduced_labels(NETWORK* net, std::unique_ptr<LABEL_CLASSES>& classes);

// Consumes SAVED-SIGMA. When that is NIL the sigma is left for SIGMA to make.
void RECOVER_SIGMA(NETWORK& net);

// A new alphabet of the labels that a list names; null on failure.
ALPHABET* PROP_VAL_TO_ALPH(const OBJECT& value, AlphType form);

// These intern the label, and give NO_LABEL on failure. The name OTHER is that label.
LabelResult name_to_label_id(FatView name, LABEL_ID& id);
LabelResult OBJ_TO_SYMBOL_ID(const OBJECT& symbol, LABEL_ID& id);
LabelResult obj_to_tuple_id(const OBJECT& array, LABEL_ID& id);

bool is_nil_symbol(const OBJECT& value);

}  // namespace fsm
