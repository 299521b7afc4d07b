// A parse table is a tree over the byte spellings of one side's symbols, by which text is cut into the
// longest symbols it spells. The root is a vector of 256 nodes, one for each first byte, so that a text of
// one-character symbols takes one index for each. Below it the tree is compressed: a node is reached by a run
// of bytes, and a chain of nodes that each have one child and no symbol is one node, whose run holds all
// their bytes. A table thus costs a few words for each symbol and one byte for each byte of a spelling that
// it shares with no other; the runs lie in blocks that the table owns. The makers return null on failure.

#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "fsm/model/fst_context.h"
#include "fsm/model/network.h"

namespace fsm {

struct CH_NODE {
  LABEL_ID id = NO_LABEL;               // The symbol whose spelling ends here.
  unsigned char byte = 0;               // The first byte of the run; a node of the root has no more.
  std::uint32_t rest_length = 0;        // The number of the run's other bytes,
  const unsigned char* rest = nullptr;  // which lie in the table's blocks of runs.
  CH_NODE* children = nullptr;          // The longer spellings, by the ascending first bytes of their runs.
  CH_NODE* sibling = nullptr;           // The next of its parent's children.
};

using NodeVector = std::array<CH_NODE*, 256>;  // The root: the nodes of one byte, by that byte.

struct RUN_BLOCK;

// The symbol that each byte stands for by itself when a text of bytes is read through a code of their
// characters: that of the byte's character where it begins no longer spelling (lone_byte_node), and
// kNoByteSymbol where it does, or where the character is no byte. Made at first use for a code, known by its
// address, and kept with the table until a symbol is added to it.
inline constexpr std::uint32_t kNoByteSymbol = 0x10000;
using ByteCode = std::array<char16_t, 256>;
struct BYTE_SYMBOLS {
  const ByteCode* code = nullptr;  // Null until made.
  std::array<std::uint32_t, 256> symbols{};
};

struct PARSE_TABLE {
  Encoding kind = Encoding::bytes;  // Byte-wise tables spell a character above 0xFF as \uHHHH.
  bool multichar = false;           // Some symbol takes more than one byte.
  NodeVector* root = nullptr;
  RUN_BLOCK* runs = nullptr;  // The newest block first.
  mutable BYTE_SYMBOLS byte_symbols;
};

// Returns whether it made them; it does not when they exist.
bool init_parse_table_node_heaps();

CH_NODE* make_ch_node(LABEL_ID id);
NodeVector* make_ch_node_next();
// Makes the node when it is missing. A node so made has no symbol, and must be given one, or a child, before
// the table reads text (lone_byte_node).
CH_NODE* get_ch_node_child(NodeVector& vector, unsigned char byte);

// Below the root, a node's children stand where a vector of the nodes one byte further would.
struct NodeChildren {
  CH_NODE* parent;
};
// Needs nothing made: get_ch_node_child makes a child when it is missing.
inline NodeChildren get_ch_node_next(CH_NODE& node) { return {&node}; }
// The node one byte below the parent, made with the id NO_LABEL when missing. A child whose run goes on
// past that byte is split after it, which changes no reading of text. Null when out of memory.
CH_NODE* get_ch_node_child(NodeChildren children, unsigned char byte);

// The child whose run begins with the byte, or null.
inline const CH_NODE* find_ch_node_child(const CH_NODE& node, unsigned char byte) {
  const CH_NODE* child = node.children;
  while (child && child->byte < byte) child = child->sibling;
  return child && child->byte == byte ? child : nullptr;
}

// A node of the root, or null when no longer spelling begins with its byte; its id is then its byte's symbol.
// That holds because a node of the root is made for a spelling that begins with its byte, and has a child
// wherever the spelling goes on: without one, the spelling is the byte itself.
inline const CH_NODE* lone_byte_node(const CH_NODE* node) { return node && !node->children ? node : nullptr; }

// The symbol of the longest spelling at the start of a terminated text, or NO_LABEL; on a match, `end` is
// moved past it. The text ends at the first unit that `readable` refuses; those it takes are below 256.
template <class Unit, class Readable>
LABEL_ID find_longest_symbol(const PARSE_TABLE& table, const Unit* text, Readable readable,
                             const Unit*& end) {
  const auto byte = [](Unit unit) { return static_cast<unsigned char>(unit); };
  const auto follows_run = [&](const CH_NODE& node) {
    for (std::uint32_t i = 0; i < node.rest_length; ++i, ++text) {
      if (!readable(*text) || byte(*text) != node.rest[i]) return false;
    }
    return true;
  };
  LABEL_ID label = NO_LABEL;
  // At the top of the loop the text lies just past the spelling of the node: its first byte is taken when
  // the node is found, and the rest of its run by follows_run. A text that leaves the run ends the search,
  // since no other node below the parent begins with that byte.
  for (const CH_NODE* node = readable(*text) ? (*table.root)[byte(*text++)] : nullptr; node;) {
    if (node->id != NO_LABEL) {
      label = node->id;
      end = text;
    }
    node = readable(*text) ? find_ch_node_child(*node, byte(*text++)) : nullptr;
    if (node && !follows_run(*node)) break;
  }
  return label;
}

// The table's symbols of bytes for the code, made when they were made for another.
const BYTE_SYMBOLS& byte_symbols_of(const PARSE_TABLE& table, const ByteCode& code);

// A table of the network's sigma or, without a network, of the alphabet. Its runs are not in a heap, so a
// table that no network keeps has to be freed.
PARSE_TABLE* make_parse_table(NETWORK* net, const ALPHABET* alph, Side side);
// Both return false when out of memory.
bool add_alphabet_to_parse_table(PARSE_TABLE& table, const ALPHABET& alph, Side side);
bool add_symbol_to_parse_table(PARSE_TABLE& table, LABEL_ID id);

// Both ignore null. The second frees the vector with every node below it, but not their runs.
void free_parse_table(PARSE_TABLE* table);
void free_parse_table_nodes(NodeVector* vector);

// Whether the encoding has changed since the table was made.
inline bool parse_table_kind_differs(const PARSE_TABLE& table) { return table.kind != current_encoding(); }

// The network's table for a side, made anew when it is missing or in another encoding.
const PARSE_TABLE* remake_parse_table(NETWORK& net, Side side);
inline const PARSE_TABLE* get_parse_table(NETWORK& net, Side side) {
  const PARSE_TABLE* table = net.parse_tables[side];
  return table && !parse_table_kind_differs(*table) ? table : remake_parse_table(net, side);
}
// Gives the network a table, or none, in place of the one it has.
void replace_parse_table(NETWORK& net, Side side, PARSE_TABLE* table);
// As make_parse_table; a network keeps the result.
PARSE_TABLE* set_parse_table(NETWORK* net, const ALPHABET* alph, Side side);
// As get_parse_table for the lower side, but a table that has to be made is one of the alphabet.
const PARSE_TABLE* set_lower_parse_table(NETWORK& net, const ALPHABET& alph);

struct SymbolSyntax {
  bool zero_is_epsilon = false;
  bool skip_blanks = false;
  bool percent_escape = false;
};

enum class ReadResult {
  symbol = 0,
  failed = 1,  // Bad UTF-8, a symbol that could not be interned, or the end of a line source.
  end = 3,
};

// Reads one symbol from a terminated text and moves the position past it. A character that begins no symbol
// of the table is interned as one. At the end, or for a null position, the label is NO_LABEL.
ReadResult match_longest_symbol(const char*& position, const PARSE_TABLE& table, LABEL_ID& label,
                                SymbolSyntax syntax = {});
// The same on the lines of a stream, through one buffer for the whole process.
ReadResult read_symbol_from_line_source(std::FILE* stream, const PARSE_TABLE& table, LABEL_ID& label,
                                        SymbolSyntax syntax = {});

}  // namespace fsm
