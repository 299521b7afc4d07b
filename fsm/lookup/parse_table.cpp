#include "fsm/lookup/parse_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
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

// Bytes of runs, taken from the front of the free part. A new block is made when a spelling does not fit.
struct RUN_BLOCK {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
  std::size_t used = 0;
  RUN_BLOCK* next = nullptr;
};

namespace {

constexpr std::size_t kVectorsPerBlock = 5;
constexpr std::size_t kNodesPerBlock = 127;
constexpr std::size_t kRunBlockSize = 1024;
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

void free_runs(RUN_BLOCK* block) {
  while (block) delete std::exchange(block, block->next);
}

// The spare room of the newest block of runs, into which a spelling is written and from which it is entered.
// A new leaf keeps the end of the spelling by moving it to the front of the room, over bytes that may belong
// to the spelling. That is sound because it happens at most once for a spelling, as its last step, and
// nothing takes room between the writing and the keeping: keep_run asserts both.
struct SpellingRoom {
  RUN_BLOCK* block = nullptr;
  unsigned char* start = nullptr;
  bool kept = false;
};

// Room for a spelling of `size` bytes at the end of the table's runs; no room after "Out of memory".
SpellingRoom run_room(PARSE_TABLE& table, std::size_t size) {
  RUN_BLOCK* block = table.runs;
  if (!block || block->size - block->used < size) {
    const std::size_t block_size = std::max(size, kRunBlockSize);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[block_size]);
    block = bytes ? new (std::nothrow) RUN_BLOCK{std::move(bytes), block_size, 0, table.runs} : nullptr;
    if (!block) {
      out_of_memory_error("make_ch_node");
      return {};
    }
    table.runs = block;
  }
  return {block, block->bytes.get() + block->used};
}

// Keeps the bytes from `first` to `last` of the room, as its first bytes, and returns where they now are.
const unsigned char* keep_run([[maybe_unused]] const PARSE_TABLE& table, SpellingRoom& room,
                              const unsigned char* first, const unsigned char* last) {
  assert(!room.kept && table.runs == room.block && room.block->bytes.get() + room.block->used == room.start);
  assert(room.start <= first && first <= last && last <= room.block->bytes.get() + room.block->size);
  room.kept = true;
  std::memmove(room.start, first, last - first);
  room.block->used += last - first;
  return room.start;
}

// Ends the run of the node at a link after `length` bytes, in a new node that takes the node as its only
// child. Returns the new node, or null when out of memory.
CH_NODE* split_run(CH_NODE*& link, std::uint32_t length) {
  CH_NODE* head = make_ch_node(NO_LABEL);
  if (!head) return nullptr;
  CH_NODE& tail = *link;
  *head = {.byte = tail.byte,
           .rest_length = length,
           .rest = tail.rest,
           .children = &tail,
           .sibling = std::exchange(tail.sibling, nullptr)};
  tail.byte = tail.rest[length];
  tail.rest += length + 1;
  tail.rest_length -= length + 1;
  return link = head;
}

// The link to the child whose run begins with the byte, or to where such a child would go.
CH_NODE** child_link(CH_NODE& node, unsigned char byte) {
  CH_NODE** link = &node.children;
  while (*link && (*link)->byte < byte) link = &(*link)->sibling;
  return link;
}

// The node at the end of a spelling that goes on from a node with the bytes from `next` to `last`, made when
// missing; null when out of memory. Those bytes lie in the room, of which a new leaf keeps its run.
CH_NODE* enter_spelling(PARSE_TABLE& table, SpellingRoom& room, CH_NODE* node, const unsigned char* next,
                        const unsigned char* last) {
  while (next != last) {
    CH_NODE** link = child_link(*node, *next);
    if (!*link || (*link)->byte != *next) {
      CH_NODE* leaf = make_ch_node(NO_LABEL);
      if (!leaf) return nullptr;
      *leaf = {.byte = *next,
               .rest_length = static_cast<std::uint32_t>(last - next - 1),
               .rest = keep_run(table, room, next + 1, last),
               .sibling = *link};
      return *link = leaf;
    }
    const unsigned char* rest = (*link)->rest;
    const auto shared = static_cast<std::uint32_t>(
        std::mismatch(rest, rest + (*link)->rest_length, next + 1, last).first - rest);
    node = shared < (*link)->rest_length ? split_run(*link, shared) : *link;
    if (!node) return nullptr;
    next += shared + 1;
  }
  return node;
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

CH_NODE* get_ch_node_child(NodeChildren children, unsigned char byte) {
  CH_NODE** link = child_link(*children.parent, byte);
  if (*link && (*link)->byte == byte) return (*link)->rest_length == 0 ? *link : split_run(*link, 0);
  CH_NODE* child = make_ch_node(NO_LABEL);
  if (!child) return nullptr;
  *child = {.byte = byte, .sibling = *link};
  return *link = child;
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
  const FatView name = label_of(id).name;
  const FatView characters = name.substr(0, name.find(FAT_CHAR{0}));
  std::size_t size = 0;
  for (const FAT_CHAR c : characters) size += spelling_of(c, table.kind).size();
  if (size == 0) {
    io_printf("*** Warning: Symbol %d is an empty string.\n", id);
    return true;
  }
  // Spelt into the room for runs, so that the part of the spelling that no other has need not be copied.
  SpellingRoom room = run_room(table, size);
  if (!room.block) return false;
  unsigned char* const spelling = room.start;
  unsigned char* end = spelling;
  for (const FAT_CHAR c : characters) end = std::ranges::copy(spelling_of(c, table.kind), end).out;
  table.multichar = table.multichar || size > 1;
  table.byte_symbols.code = nullptr;
  CH_NODE* node = get_ch_node_child(*table.root, spelling[0]);
  if (node) node = enter_spelling(table, room, node, spelling + 1, end);
  if (node) node->id = id;
  return node != nullptr;
}

const BYTE_SYMBOLS& byte_symbols_of(const PARSE_TABLE& table, const ByteCode& code) {
  BYTE_SYMBOLS& made = table.byte_symbols;
  if (made.code == &code) return made;
  for (std::size_t byte = 0; byte < code.size(); ++byte) {
    const char16_t c = code[byte];
    const CH_NODE* node = c != 0 && is_thin(c) ? lone_byte_node((*table.root)[c]) : nullptr;
    made.symbols[byte] = node ? node->id : kNoByteSymbol;
  }
  made.code = &code;
  return made;
}

void free_parse_table(PARSE_TABLE* table) {
  if (!table) return;
  free_parse_table_nodes(table->root);
  free_runs(table->runs);
  free_cell(heaps.parse_tables, table);
}

void free_parse_table_nodes(NodeVector* vector) {
  if (!vector) return;
  for (CH_NODE*& node : *vector) free_ch_nodes(std::exchange(node, nullptr));
  free_cell(heaps.parse_vectors, vector);
}

const PARSE_TABLE* remake_parse_table(NETWORK& net, Side side) { return current_table(net, side, nullptr); }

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
    label = find_longest_symbol(
        table, position + (escaped ? 1 : 0), [](char c) { return c != '\0'; }, position);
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
