/*
 * Sets up and tears down the library's global state, with one flag that tells whether it is ready.
 * Setup runs its steps in order and stops at the first that fails; a guard then runs the full
 * teardown over whatever was made. Teardown releases contents before heaps and clears the flag, so
 * setup can run again.
 */
#include "fsm/library.h"

#include "fsm/lookup/lookup_tables.h"
#include "fsm/lookup/parse_table.h"
#include "fsm/model/free_network.h"
#include "fsm/model/heaps.h"
#include "fsm/model/label_vector.h"
#include "fsm/model/properties.h"
#include "fsm/reader/header.h"
#include "platform/scope_exit.h"

namespace fsm {
namespace {

bool is_set_up = false;

// Cells per block. A block of states or of arcs takes about 32 KB in a 32-bit build.
constexpr std::size_t kNetworksPerBlock = 170;
constexpr std::size_t kAlphabetsPerBlock = 1024;
constexpr std::size_t kStatesPerBlock = 2048;
constexpr std::size_t kArcsPerBlock = 2730;
constexpr std::size_t kParseTablesPerBlock = 10;

template <class T>
bool make_heap(HEAP*& heap, const char* name, std::size_t cells_per_block) {
  heap = init_heap(name, sizeof(T), cells_per_block);
  return heap != nullptr;
}

}  // namespace

bool init_fst_library() {
  if (is_set_up) return true;
  platform::ScopeExit undo(reclaim_fst_library);
  // The test of heaps.parse_nodes keeps node heaps that already exist from being made a second
  // time.
  is_set_up = make_heap<NETWORK>(heaps.networks, "Networks", kNetworksPerBlock) &&
              make_heap<ALPHABET>(heaps.alphabets, "Alphabets", kAlphabetsPerBlock) &&
              make_heap<STATE>(heaps.states, "States", kStatesPerBlock) &&
              make_heap<ARC>(heaps.arcs, "Arcs", kArcsPerBlock) && init_symbol_package() == LabelResult::ok &&
              init_property_names() && (heaps.parse_nodes || init_parse_table_node_heaps()) &&
              make_heap<PARSE_TABLE>(heaps.parse_tables, "Parse table", kParseTablesPerBlock);
  if (is_set_up) undo.dismiss();
  return is_set_up;
}

void reclaim_fst_library() {
  free_all_network_contents();
  free_library_names();
  FREE_UTF8_TEMP_FAT();
  FREE_TEMP_FAT();
  free_label_list();
  reclaim_symbol_package();
  FREE_ALL_HEAPS();
  // No stale pointer may remain: a leftover parse_nodes would make the next setup skip making its
  // heaps.
  heaps = {};
  is_set_up = false;
}

void free_library_names() {
  free_headers();
  free_lookup_tables();
  free_property_names();
}

}  // namespace fsm
