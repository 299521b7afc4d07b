/*
 * Turns a network file into a vector of networks. NV_FROM_FILE picks the path by file type and
 * checks the header first; NV_FROM_STREAM then reads the header in full and one record after
 * another. A record is taken strictly in order: two counts, flag word, properties, alphabet, arcs
 * and a closing byte count, with the flag word choosing the arc reader from the replaceable table
 * network_readers. Until hand_over moves them into the vector, networks are held by
 * PendingNetwork, so an early return or a thrown error frees them.
 */
#include "fsm/reader/network_reader.h"

#include "fsm/model/flag_diacritics.h"
#include "fsm/model/free_network.h"
#include "fsm/model/label_sets.h"
#include "fsm/reader/alphabet_reader.h"
#include "fsm/reader/header.h"
#include "fsm/reader/values.h"
#include "platform/file.h"

namespace fsm {
namespace {

// A file's networks become the levels of a cascade, each of which takes stack, and each may take a mapping.
constexpr std::size_t kMostNetworks = 256;
// Each property is compared with all before it, and a small file could hold enough to take minutes.
constexpr std::int32_t kMostProperties = 1000;

// By their bit in a record's flag word.
constexpr NetFlag kFileFlags[] = {
    NetFlag::deterministic,     NetFlag::first_0002,  NetFlag::first_0004,     NetFlag::first_0008,
    NetFlag::epsilon_free,      NetFlag::loop_free,   NetFlag::label_sigma,    NetFlag::first_1000,
    NetFlag::start_is_final,    NetFlag::compacted,   NetFlag::second_0080,    NetFlag::transition_table,
    NetFlag::second_0001,       NetFlag::second_0002, NetFlag::left_bimachine, NetFlag::right_bimachine,
    NetFlag::reduced_label_set, NetFlag::composite,   NetFlag::second_0800,    NetFlag::numbered_states};

// What is read here has ordinary states and arcs, even when its flags speak of a transition table.
void discard(NETWORK* net) {
  net->flags.clear(NetFlag::transition_table);
  FREE_NETWORK(net);
}
using PendingNetwork = Owner<NETWORK, discard>;

bool read_arcs(NETWORK& net, ArcSection& section) {
  if (!net.flags.has(NetFlag::compacted)) {
    if (section.state_count == 0) print_warning("fewer than 1 state expected!", "NETWORK_FROM_STREAM");
    return network_readers.standard(net, section) != nullptr;
  }
  net.state_count = std::max(section.state_count, 0);
  net.arc_count = std::max(section.arc_count, 0);
  if (!network_readers.compacted(net, section)) return false;
  net.compacted_labels = copy_alph(net.labels);
  return net.compacted_labels != nullptr;
}

// Everything between a record's two counts and its closing count.
bool read_body(NETWORK& net, ArcSection& section) {
  ByteSource& source = section.source;
  // The flags must be set first: read_arcs chooses its reader by compacted, and the epsilon test
  // below relies on them too.
  set_network_flags(read_signed_varint(source), net);
  const auto read_alphabet = source.file_type == FileType::without_sigma ? GET_LABEL_ALPHABET : GET_ALPHABET;
  if (!get_properties(net, source, read_signed_varint(source)) || !read_alphabet(net, source) ||
      !read_arcs(net, section)) {
    return false;
  }
  if (!net.flags.has(NetFlag::epsilon_free)) REMOVE_EPSILON(*net.labels);
  return true;
}

bool closing_count_agrees(ArcSection& section) {
  // The arc reader has left the first byte of this count in look_ahead. The tail is read before
  // source.count is looked at, so the declared number must include its own bytes: 298 bytes
  // followed by a two-byte count declare 300.
  const std::int32_t declared = read_varint_tail(section.look_ahead, section.source);
  const std::int64_t difference = declared - section.source.count;
  if (difference != 0) print_warning("byte count mismatch", "network_from_stream", difference);
  return difference == 0;
}

NV* hand_over(std::span<PendingNetwork> nets) {
  // Ownership moves only once the vector exists; if MAKE_NV fails, the networks stay with the
  // caller's owners and are freed there.
  NV* nv = nets.empty() ? nullptr : MAKE_NV(nets.size());
  for (std::size_t i = 0; nv && i < nets.size(); ++i) nv->nets[i] = nets[i].release();
  return nv;
}

NV* read_file_of_type_1(std::FILE* stream) {
  ByteSource source{stream, FileType::unsupported};
  ArcSection section{source};
  PendingNetwork net(MAKE_NETWORK());
  return net && network_readers.file_of_type_1(*net, section) ? hand_over({&net, 1}) : nullptr;
}

}  // namespace

NV* NV_FROM_FILE(const char* file_name) {
  FileType type = FileType::none;
  if (get_file_type(file_name, type) != FileTypeResult::ok) return nullptr;
  const platform::File file = platform::open_for_reading(file_name);
  if (!file) {
    io_fprintf(stderr, "Cannot open '%s'\n", file_name);
    return nullptr;
  }
  if (type == FileType::unsupported) return read_file_of_type_1(file.get());
  if (!check_file_header(file.get())) {
    io_fprintf(stderr, "File cannot be loaded.\n");
    return nullptr;
  }
  Owner<NV, FREE_NV_AND_NETWORKS> nv(NV_FROM_STREAM(file.get()));
  // Must follow the read, which replaces the whole current header, its file name included.
  set_header_file_name(file_name);
  return nv.release();
}

NV* NV_FROM_STREAM(std::FILE* stream) {
  ByteSource source{stream};
  const HEADER* header = read_file_header(source);
  if (!header) return nullptr;
  source.file_type = header->file_type;

  std::vector<PendingNetwork> nets;
  std::size_t records = 0;
  for (std::size_t i = 0; i < header->network_count; ++i) {
    // A location of 0 marks an absent network, for which no record is read: locations 120, 0 and
    // 900 give two records. Types without locations have an empty table, hence the test before the
    // index.
    if (has_locations(header->file_type) && header->locations[i] == 0) continue;
    if (++records > kMostNetworks) invalid_file("too many networks", header->network_count);
    PendingNetwork net(NETWORK_FROM_STREAM(source));
    if (net && !allocating("MAKE_NV", [&] { nets.push_back(std::move(net)); })) return nullptr;
  }
  return hand_over(nets);
}

NETWORK* NETWORK_FROM_STREAM(ByteSource& source) {
  if (!is_readable(source.file_type)) {
    io_fprintf(stderr, "Unrecognized file type: %d", static_cast<int>(source.file_type));
    return nullptr;
  }
  source.count = 0;
  // Braces fix the evaluation from left to right, so the state count is read before the arc count;
  // the arguments of a function call would have no such order.
  ArcSection section{source, read_signed_varint(source), read_signed_varint(source)};
  PendingNetwork net(MAKE_NETWORK());
  if (!net || !read_body(*net, section)) return nullptr;

  const bool intact = closing_count_agrees(section);
  if (source.file_type == FileType::without_sigma) RECOVER_SIGMA(*net);
  if (!intact) net.reset(make_empty_network());
  if (!net) return nullptr;
  if (net->flags.has(NetFlag::transition_table)) {
    io_fprintf(stderr,
               "*** ERROR: file contains a transition tablewhich cannot be read in this implementation.\n");
  }
  mark_flag_sides(*net);
  return net.release();
}

void set_network_flags(std::int32_t flag_word, NETWORK& net) {
  // Flags are set or cleared by position: 0x11 sets deterministic and epsilon_free and clears the
  // others listed. Higher bits are ignored.
  for (std::size_t bit = 0; bit < std::size(kFileFlags); ++bit)
    net.flags.set(kFileFlags[bit], (flag_word >> bit & 1) != 0);
}

bool get_properties(NETWORK& net, ByteSource& source, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // Exactly 1000 properties pass; a larger count throws once 1000 have been read. A count of 0
    // or less reads none.
    if (i == kMostProperties) invalid_file("too many properties", count);
    Name name(get_string(source).release());
    std::unique_ptr value = name ? get_object(source) : nullptr;
    if (!value || !ADD_PROP(net, std::move(name), std::move(value))) return false;
  }
  return true;
}

void set_default_network_readers() { network_readers = {}; }

int apply_byte_delta(int base, std::uint8_t byte) {
  constexpr int kFirstForward = 64;
  // From base 100, byte 5 gives 95 and byte 70 gives 170. The top bit plays no part, so 0x85 also
  // gives 95.
  const int delta = byte & kGroupMask;
  return delta < kFirstForward ? base - delta : base + delta;
}

}  // namespace fsm
