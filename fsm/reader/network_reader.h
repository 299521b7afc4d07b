// Reads network files (docs/file-formats.md). A network that cannot be read is left out, after a message on
// stderr; a file that is cut short or plainly invalid throws Error, and nothing of it stays behind.

#pragma once

#include "fsm/model/network_vector.h"
#include "fsm/reader/arc_readers.h"

namespace fsm {

// Reads every network of a file, whose name is in Windows-1252. Returns null when none could be read.
// The caller frees the vector; the networks live until they are freed or the library is reclaimed.
NV* NV_FROM_FILE(const char* file_name);
// The same for a binary stream at the start of its file.
NV* NV_FROM_STREAM(std::FILE* stream);
inline constexpr auto& read_networks_from_stream = NV_FROM_STREAM;

// Reads one record. One whose closing byte count is wrong gives an empty network, with a warning.
NETWORK* NETWORK_FROM_STREAM(ByteSource& source);

// Takes over the bits that a record's flag word has.
void set_network_flags(std::int32_t flag_word, NETWORK& net);
// Returns false after an error.
bool get_properties(NETWORK& net, ByteSource& source, std::int32_t count);

using NetworkReader = NETWORK* (*)(NETWORK& net, ArcSection& section);

struct NetworkReaders {
  NetworkReader compacted = MAP_ARC_BLOCK;
  NetworkReader spare = unsupported_file_format;
  NetworkReader standard = GET_ARCS_AND_STATES;
  NetworkReader file_of_type_1 = unsupported_file_format;
};
inline constinit NetworkReaders network_readers;

void set_default_network_readers();

// Moves a base back by the low seven bits of a byte when they are below 64, and forward by them otherwise.
int apply_byte_delta(int base, std::uint8_t byte);

}  // namespace fsm
