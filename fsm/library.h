// The finite-state library: networks, read from files, through which strings are applied.
//
//   support/  heaps, containers, strings, errors and I/O hooks
//   model/    labels, alphabets, networks and their properties
//   reader/   the network file format
//   lookup/   tables derived from a network for applying it
//   apply/    contexts, the traversal and its output
//
// All of its state is global, and it serves one caller at a time.

#pragma once

namespace fsm {

// Does nothing when the library is set up. After a failure it is not, and the result is false.
bool init_fst_library();

// Frees every network, label and heap at once. Nothing made before may be used afterwards, except that the
// caller still frees its NV records.
void reclaim_fst_library();

// The part of reclaiming that frees the file headers, the lookup tables and the standard names.
void free_library_names();

}  // namespace fsm
