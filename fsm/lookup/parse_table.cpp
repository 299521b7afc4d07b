#include "fsm/lookup/parse_table.h"

#include <cstring>
#include <string>
#include <utility>

#include "fsm/lookup/lookup_tables.h"
#include "fsm/model/heaps.h"
#include "fsm/model/network_alphabets.h"
#include "fsm/support/fat_printing.h"
#include "fsm/support/io.h"
#include "fsm/support/utf8.h"
#include "platform/encoding.h"

namespace fsm {
namespace {

constexpr std::size_t kVectorsPerBlock = 5;
constexpr std::size_t kNodesPerBlock = 127;
constexpr int kLineBufferSize = 512;

struct LineSource {
  char buffer[kLineBufferSize] = {};
  const char* cursor = nullptr;
} line_source;

std::string spelling_of(FAT_CHAR c, Encoding kind) {
  if (kind == Encoding::utf8) return platform::encode_utf8(c);
  if (is_thin(c)) return {static_cast<char>(c)};
  return {
      '\\', 'u', SHORT2HEX(c >> 12), SHORT2HEX(c >> 8 & 0xF), SHORT2HEX(c >> 4 & 0xF), SHORT2HEX(c & 0xF)};
}

const PARSE_TABLE* current_table(NETWORK& net, Side side, const ALPHABET* alph) {
  const PARSE_TABLE* table = net.parse_tables[side];
  if (table && !parse_table_kind_differs(*table)) return table;
  replace_parse_table(net, side, set_parse_table(alph ? nullptr : &net, alph, side));
  return net.parse_tables[side];
}

void skip_blanks(const char*& position) { position += std::strspn(position, " \t\n"); }

// Walks from `next`; on a match, moves the position to its end.
LABEL_ID longest_match(const char* next, const PARSE_TABLE& table, const char*& position) {
  const auto byte = [&] { return static_cast<unsigned char>(*next++); };
  LABEL_ID label = NO_LABEL;
  for (const CH_NODE* node = *next != '\0' ? (*table.root)[byte()] : nullptr; node;
       node = *next != '\0' ? find_ch_node_child(*node, byte()) : nullptr) {
    if (node->id != NO_LABEL) {
      label = node->id;
      position = next;
    }
  }
  return label;
}

// Frees a node with all below it, by turning the tree into a list as it goes: a node whose children are
// still there gives its place to its first child. A symbol may be too long to recurse over, and freeing must
// not allocate.
void free_ch_nodes(CH_NODE* node) {
  while (node) {
    if (CH_NODE* child = node->children) {
      node->children = std::exchange(child->sibling, node);
      node = child;
    } else {
      free_cell(heaps.parse_nodes, std::exchange(node, node->sibling));
    }
  }
}

bool intern_next_character(const char*& position, LABEL_ID& label) {
  if (!names_are_utf8()) return intern_char_label(*position++, label) == LabelResult::ok;
  FAT_CHAR c = 0;
  const bool decoded = read_utf8_char(position, c) == Conversion::ok;
  return intern_atomic_label({&c, 1}, label) == LabelResult::ok && decoded;
}

// Keeps half a buffer of text ahead, so that a long line's symbols are not cut in two.
void refill_line_source(std::FILE* stream) {
  if (line_source.cursor - line_source.buffer <= kLineBufferSize / 2) return;
  const auto rest = static_cast<int>(std::strlen(line_source.cursor));
  std::memmove(line_source.buffer, line_source.cursor, rest);
  if (!io_fgets(line_source.buffer + rest, kLineBufferSize - rest, stream)) line_source.buffer[rest] = '\0';
  line_source.cursor = line_source.buffer;
}

}  // namespace

bool init_parse_table_node_heaps() {
  if (heaps.parse_nodes) return false;
  heaps.parse_vectors = init_heap("Parse table vectors", sizeof(NodeVector), kVectorsPerBlock);
  if (heaps.parse_vectors)
    heaps.parse_nodes = init_heap("Parse table nodes", sizeof(CH_NODE), kNodesPerBlock);
  return heaps.parse_nodes != nullptr;
}

CH_NODE* make_ch_node(LABEL_ID id) {
  auto* node = make_cell<CH_NODE>(heaps.parse_nodes, "make_ch_node");
  if (node) node->id = id;
  return node;
}

NodeVector* make_ch_node_next() { return make_cell<NodeVector>(heaps.parse_vectors, "make_ch_node_next"); }

CH_NODE* get_ch_node_child(NodeVector& vector, unsigned char byte) {
  if (!vector[byte] && (vector[byte] = make_ch_node(NO_LABEL))) vector[byte]->byte = byte;
  return vector[byte];
}

CH_NODE* get_ch_node_child(CH_NODE& node, unsigned char byte) {
  CH_NODE** link = &node.children;
  while (*link && (*link)->byte < byte) link = &(*link)->sibling;
  if (*link && (*link)->byte == byte) return *link;
  CH_NODE* child = make_ch_node(NO_LABEL);
  if (!child) return nullptr;
  child->byte = byte;
  child->sibling = std::exchange(*link, child);
  return child;
}

PARSE_TABLE* make_parse_table(NETWORK* net, const ALPHABET* alph, Side side) {
  if (net) alph = LABEL_TO_BINARY(SIGMA(*net));
  // In the order of the ids, whatever form the alphabet has: the later of two equal spellings wins.
  const OwnedAlphabet symbols(copy_alph(alph));
  if (!LABEL_TO_BINARY(symbols.get())) return nullptr;

  Owner<PARSE_TABLE, free_parse_table> table(make_cell<PARSE_TABLE>(heaps.parse_tables, "make_parse_table"));
  if (!table) return nullptr;
  table->kind = current_encoding();
  table->root = make_ch_node_next();
  if (!table->root || !add_alphabet_to_parse_table(*table, *symbols, side)) return nullptr;
  CH_NODE* empty = get_ch_node_child(*table->root, 0);
  if (!empty) return nullptr;
  empty->id = EPSILON;
  return table.release();
}

bool add_alphabet_to_parse_table(PARSE_TABLE& table, const ALPHABET& alph, Side side) {
  bool complete = true;
  const auto add = [&](LABEL_ID symbol) { complete = complete && add_symbol_to_parse_table(table, symbol); };
  for_each_member(&alph, [&](LABEL_ID id) {
    if (label_of(id).is_tuple()) {
      for_each_side_symbol(id, side, add);
    } else if (id != ALTCHAIN && id != DET_EPSILON) {
      add(id);
    }
  });
  return complete;
}

bool add_symbol_to_parse_table(PARSE_TABLE& table, LABEL_ID id) {
  if (id == EPSILON || id == OTHER) return true;
  CH_NODE* node = nullptr;
  for (const FAT_CHAR c : label_of(id).name) {
    if (c == 0) break;
    for (const char byte : spelling_of(c, table.kind)) {
      table.multichar = table.multichar || node;
      node = node ? get_ch_node_child(*node, byte) : get_ch_node_child(*table.root, byte);
      if (!node) return false;
    }
  }
  if (node) {
    node->id = id;
  } else {
    io_printf("*** Warning: Symbol %d is an empty string.\n", id);
  }
  return true;
}

void free_parse_table(PARSE_TABLE* table) {
  if (!table) return;
  free_parse_table_nodes(table->root);
  free_cell(heaps.parse_tables, table);
}

void free_parse_table_nodes(NodeVector* vector) {
  if (!vector) return;
  for (CH_NODE*& node : *vector) free_ch_nodes(std::exchange(node, nullptr));
  free_cell(heaps.parse_vectors, vector);
}

const PARSE_TABLE* get_parse_table(NETWORK& net, Side side) { return current_table(net, side, nullptr); }

void replace_parse_table(NETWORK& net, Side side, PARSE_TABLE* table) {
  if (net.parse_tables[side] != table) free_parse_table(std::exchange(net.parse_tables[side], table));
}

PARSE_TABLE* set_parse_table(NETWORK* net, const ALPHABET* alph, Side side) {
  PARSE_TABLE* table = MAKE_LOOKUP_TABLES() ? make_parse_table(net, alph, side) : nullptr;
  if (net) replace_parse_table(*net, side, table);
  return table;
}

const PARSE_TABLE* set_lower_parse_table(NETWORK& net, const ALPHABET& alph) {
  return current_table(net, Side::lower, &alph);
}

ReadResult match_longest_symbol(const char*& position, const PARSE_TABLE& table, LABEL_ID& label,
                                SymbolSyntax syntax) {
  label = NO_LABEL;
  if (!position || *position == '\0') return ReadResult::end;
  if (syntax.zero_is_epsilon && *position == '0') {
    label = EPSILON;
    ++position;
  } else {
    const bool escaped = syntax.percent_escape && position[0] == '%' && position[1] != '\0';
    label = longest_match(position + (escaped ? 1 : 0), table, position);
    if (label == NO_LABEL && !intern_next_character(position, label)) return ReadResult::failed;
  }
  if (syntax.skip_blanks) skip_blanks(position);
  return ReadResult::symbol;
}

ReadResult read_symbol_from_line_source(std::FILE* stream, const PARSE_TABLE& table, LABEL_ID& label,
                                        SymbolSyntax syntax) {
  label = NO_LABEL;
  const char*& cursor = line_source.cursor;
  while (!cursor || *cursor == '\0') {
    cursor = io_fgets(line_source.buffer, kLineBufferSize, stream) ? line_source.buffer : nullptr;
    if (!cursor) return ReadResult::failed;
    if (syntax.skip_blanks) skip_blanks(cursor);
  }
  match_longest_symbol(cursor, table, label, syntax);
  refill_line_source(stream);
  return label == NO_LABEL ? ReadResult::failed : ReadResult::symbol;
}

}  // namespace fsm
