// A list of networks: those of one file, or of one cascade. The networks belong to the library and live until
// the layer stops, so several lists may share them.

#pragma once

#include "fsm/model/network_vector.h"
#include "xfbase/hashtable.h"
#include "xfbase/string.h"

struct XFFstVector {
  fsm::NV* nv;  // Null until networks are appended.
};

namespace fsm {
inline void XFDelete(NV* nv) { free_nv(nv); }
}  // namespace fsm

XFFstVector* XFFstVectorCreate();
XFErrorCode XFFstVectorInit(XFFstVector* vector);
XFErrorCode XFFstVectorDestroy(XFFstVector* vector);
XFErrorCode XFFstVectorDelete(XFFstVector* vector);
inline void XFDelete(XFFstVector* vector) { XFFstVectorDelete(vector); }
// Frees the networks too, which nothing else may be listing.
XFErrorCode XFFstVectorFreeNetworks(XFFstVector* vector);

int XFFstVectorGetCount(const XFFstVector* vector);
fsm::NV* XFFstVectorGetNV(const XFFstVector* vector);
// Null when there is no such network.
fsm::NETWORK* XFFstVectorGetNet(const XFFstVector* vector, int index);

// Reads directory/name, or just the name, which is in Windows-1252. The caller owns the result. It is null
// for a null name, and with kXFCannotLoadFst set for a file that is missing, cut short or invalid.
fsm::NV* XFFstVectorReadFile(const XFString* name, const XFString* directory);
XFErrorCode XFFstVectorLoadFile(XFFstVector* vector, const XFString* name, const XFString* directory);
// The names are separated by blanks. Stops at the first failure.
XFErrorCode XFFstVectorLoadFiles(XFFstVector* vector, const XFString* names, const XFString* directory);

XFErrorCode XFFstVectorAppendNV(XFFstVector* vector, const fsm::NV* nv);
XFErrorCode XFFstVectorAppendVector(XFFstVector* vector, const XFFstVector* other);

// Vectorizes each network (XFFstVectorizeNet) and makes its range map for that side.
XFErrorCode XFFstVectorVectorize(XFFstVector* vector, int threshold, fsm::Side side);
// Takes a vector of XFString names. No optimisation is available: a known one is a warning for each network,
// and any other is kXFUnknownOptimization.
XFErrorCode XFFstVectorOptimize(XFFstVector* vector, const XFVector* options);

// Makes a table copy its XFString keys and own its XFFstVector values.
XFErrorCode XFHashtableInitStringToFstVector(XFHashtable* table);
