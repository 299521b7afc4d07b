// The readers of a record's states and arcs, one for each form. Each returns the network it was given, or
// null after saying why it could not be read.

#pragma once

#include "fsm/model/network.h"
#include "fsm/reader/byte_source.h"

namespace fsm {

// What a reader is told of its record, and the first byte after the arcs, which it leaves behind.
struct ArcSection {
  ByteSource& source;
  std::int32_t state_count = -1;
  std::int32_t arc_count = -1;
  std::uint8_t look_ahead = 0;
};

NETWORK* GET_ARCS_AND_STATES(NETWORK& net, ArcSection& section);
// Maps the block from the open file without touching its pages.
NETWORK* MAP_ARC_BLOCK(NETWORK& net, ArcSection& section);
NETWORK* unsupported_file_format(NETWORK& net, ArcSection& section);

// Whether reading a large network draws a progress line on stderr. Returns the previous setting.
bool set_reading_progress(bool on);

struct LabelField {
  std::int32_t index = 0;
  bool destination_is_final = false;
  bool last_of_state = false;
};

// Returns false, leaving the field alone, when the look-ahead byte does not begin a label field.
bool decode_label_field(ArcSection& section, LabelField& field);

}  // namespace fsm
