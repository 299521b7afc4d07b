// A parse table is a trie over the byte spellings of one side's symbols, by which text is cut into the
// longest symbols it spells. The root is a vector of 256 nodes, one for each first byte, so that a text of
// one-character symbols takes one index for each; below it a node keeps only the children it has, in a list,
// so that a table costs a few words for each byte of its spellings. The makers return null on failure.

#pragma once

#include <array>
#include <cstdio>

#include "fsm/model/fst_context.h"
#include "fsm/model/network.h"

namespace fsm {

struct CH_NODE {
  LABEL_ID id = NO_LABEL;       // The symbol whose spelling ends here.
  unsigned char byte = 0;       // The last byte of that spelling.
  CH_NODE* children = nullptr;  // The spellings one byte longer, by ascending byte.
  CH_NODE* sibling = nullptr;   // The next of its parent's children.
};

using NodeVector = std::array<CH_NODE*, 256>;  // The root: the nodes of one byte, by that byte.

struct PARSE_TABLE {
  Encoding kind = Encoding::bytes;  // Byte-wise tables spell a character above 0xFF as \uHHHH.
  bool multichar = false;           // Some symbol takes more than one byte.
  NodeVector* root = nullptr;
};

// Returns whether it made them; it does not when they exist.
bool init_parse_table_node_heaps();

CH_NODE* make_ch_node(LABEL_ID id);
NodeVector* make_ch_node_next();
// Both make the child when it is missing.
CH_NODE* get_ch_node_child(NodeVector& vector, unsigned char byte);
CH_NODE* get_ch_node_child(CH_NODE& node, unsigned char byte);

// The node whose spelling is the node's and one more byte, or null.
inline const CH_NODE* find_ch_node_child(const CH_NODE& node, unsigned char byte) {
  const CH_NODE* child = node.children;
  while (child && child->byte < byte) child = child->sibling;
  return child && child->byte == byte ? child : nullptr;
}

// A table of the network's sigma or, without a network, of the alphabet.
PARSE_TABLE* make_parse_table(NETWORK* net, const ALPHABET* alph, Side side);
// Both return false when out of memory.
bool add_alphabet_to_parse_table(PARSE_TABLE& table, const ALPHABET& alph, Side side);
bool add_symbol_to_parse_table(PARSE_TABLE& table, LABEL_ID id);

// Both ignore null. The second frees the vector with every node below it.
void free_parse_table(PARSE_TABLE* table);
void free_parse_table_nodes(NodeVector* vector);

// Whether the encoding has changed since the table was made.
inline bool parse_table_kind_differs(const PARSE_TABLE& table) { return table.kind != current_encoding(); }

// The network's table for a side, made anew when it is missing or in another encoding.
const PARSE_TABLE* get_parse_table(NETWORK& net, Side side);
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
