#include "xfbase/fst_vector.h"

#include <utility>

#include "fsm/lookup/match_table.h"
#include "fsm/reader/network_reader.h"
#include "xfbase/fst_utils.h"
#include "xfbase/memory.h"
#include "xfbase/string_tokenizer.h"

namespace {

constexpr std::string_view kKnownOptimizations[] = {"vectorize", "reduce-labelset", "optimize-arcs",
                                                    "unoptimize-arcs", "share-arc-list"};

Owned<XFString> JoinPath(const XFString* directory, const XFString* name) {
  Owned<XFString> path{XFStringCreateCopy(directory ? directory : name)};
  if (!path || !directory) return path;
  for (const std::string_view piece : {std::string_view("/"), XFStringView(name)}) {
    if (XFStringSplice(path.get(), path->length, 0, piece)) return nullptr;
  }
  return path;
}

// For what the library does that can only fail for lack of memory.
template <class Call>
XFErrorCode Allocating(const char* type_name, Call call) {
  return XFFstGuarded(false, call) ? kXFOk : XFErrorSet(kXFCannotCreateObject, type_name);
}

}  // namespace

XFFstVector* XFFstVectorCreate() { return XFCreateRecord<XFFstVector>("XFFstVector", XFFstVectorInit); }

XFErrorCode XFFstVectorInit(XFFstVector* vector) {
  if (vector) *vector = {};
  return kXFOk;
}

XFErrorCode XFFstVectorDestroy(XFFstVector* vector) {
  fsm::free_nv(XFFstVectorGetNV(vector));
  return XFFstVectorInit(vector);
}

XFErrorCode XFFstVectorDelete(XFFstVector* vector) {
  XFFstVectorDestroy(vector);
  XFFree(vector);
  return kXFOk;
}

XFErrorCode XFFstVectorFreeNetworks(XFFstVector* vector) {
  fsm::FREE_NV_AND_NETWORKS(XFFstVectorGetNV(vector));
  return XFFstVectorInit(vector);
}

int XFFstVectorGetCount(const XFFstVector* vector) {
  return XFFstVectorGetNV(vector) ? static_cast<int>(vector->nv->nets.size()) : 0;
}

fsm::NV* XFFstVectorGetNV(const XFFstVector* vector) { return vector ? vector->nv : nullptr; }

fsm::NETWORK* XFFstVectorGetNet(const XFFstVector* vector, int index) {
  return index >= 0 && index < XFFstVectorGetCount(vector) ? vector->nv->nets[index] : nullptr;
}

fsm::NV* XFFstVectorReadFile(const XFString* name, const XFString* directory) {
  const Owned<XFString> path = name ? JoinPath(directory, name) : nullptr;
  if (!path) return nullptr;

  fsm::set_reading_progress(XFLogAdmits(XFLogLevel::kInfo));
  XFErrorReport(XFLogLevel::kInfo, kXFLoadingFile, path->chars);
  // Without the layer's error hook, a bad file would end the process.
  const bool started = fsm::default_fst_context != nullptr;
  fsm::NV* nv =
      started ? XFFstGuarded<fsm::NV*>(nullptr, [&] { return fsm::NV_FROM_FILE(path->chars); }) : nullptr;
  fsm::set_reading_progress(false);

  if (nv) {
    XFErrorReport(XFLogLevel::kInfo, kXFFileLoaded, path->chars);
  } else {
    XFErrorSet(kXFCannotLoadFst, path->chars);
  }
  return nv;
}

XFErrorCode XFFstVectorLoadFile(XFFstVector* vector, const XFString* name, const XFString* directory) {
  if (!vector || !name) return XFErrorSet(kXFInvalidArgument);
  const Owned<fsm::NV> nv{XFFstVectorReadFile(name, directory)};
  return nv ? XFFstVectorAppendNV(vector, nv.get()) : XFErrorGetCode();
}

XFErrorCode XFFstVectorLoadFiles(XFFstVector* vector, const XFString* names, const XFString* directory) {
  if (!vector || !names) return kXFOk;
  const Owned<XFStringTokenizer> tokenizer{XFStringTokenizerCreate(" ")};
  const XFVector* list = XFStringTokenizerTokenizeXFString(tokenizer.get(), names);
  if (!list) return kXFOutOfMemory;
  for (const XFString& name : XFVectorElements<const XFString>(list)) {
    if (const XFErrorCode error = XFFstVectorLoadFile(vector, &name, directory)) return error;
  }
  return kXFOk;
}

XFErrorCode XFFstVectorAppendNV(XFFstVector* vector, const fsm::NV* nv) {
  if (!vector || !nv) return kXFOk;
  const int old_count = XFFstVectorGetCount(vector);
  const std::size_t added = nv->nets.size();
  return Allocating("NV", [&] {
    const bool grown =
        vector->nv ? fsm::EXPAND_NV(*vector->nv, added) : (vector->nv = fsm::MAKE_NV(added)) != nullptr;
    if (grown) std::copy_n(nv->nets.begin(), added, vector->nv->nets.begin() + old_count);
    return grown;
  });
}

XFErrorCode XFFstVectorAppendVector(XFFstVector* vector, const XFFstVector* other) {
  return XFFstVectorAppendNV(vector, XFFstVectorGetNV(other));
}

XFErrorCode XFFstVectorVectorize(XFFstVector* vector, int threshold, fsm::Side side) {
  for (int i = 0; i < XFFstVectorGetCount(vector); ++i) {
    fsm::NETWORK& net = *XFFstVectorGetNet(vector, i);
    const std::size_t count = XFFstVectorizeNet(&net, threshold);
    if (count > 0) {
      const auto make_map = [&] { return fsm::MAKE_RANGE_MAP(net, side) != nullptr; };
      if (const XFErrorCode error = Allocating("RANGE", make_map)) return error;
      if (side == fsm::Side::upper) fsm::share_upper_range_map(net);
    }
    const float percentage =
        count == 0 ? 0 : static_cast<float>(count * 100) / static_cast<float>(net.state_count);
    XFErrorReport(XFLogLevel::kInfo, kXFStatesVectorized, i, static_cast<int>(count),
                  static_cast<long>(net.state_count), double{percentage});
  }
  return kXFOk;
}

XFErrorCode XFFstVectorOptimize(XFFstVector* vector, const XFVector* options) {
  for (int i = 0; i < XFFstVectorGetCount(vector); ++i) {
    for (const XFString& name : XFVectorElements<const XFString>(options)) {
      if (std::ranges::count(kKnownOptimizations, XFStringView(&name)) == 0) {
        return XFErrorReport(XFLogLevel::kError, kXFUnknownOptimization, name.chars);
      }
      XFErrorReport(XFLogLevel::kWarning, kXFOptimizationNotAvailable, name.chars);
    }
  }
  return kXFOk;
}

XFErrorCode XFHashtableInitStringToFstVector(XFHashtable* table) {
  if (!table) return kXFOk;
  table->hash = [](const void* key) { return XFStringHash(static_cast<const XFString*>(key)); };
  table->compare = [](const void* a, const void* b) {
    return XFStringCompare(static_cast<const XFString*>(a), static_cast<const XFString*>(b));
  };
  table->copy_key = [](const void* key) -> void* {
    return XFStringCreateCopy(static_cast<const XFString*>(key));
  };
  table->copy_value = nullptr;
  table->free_key = [](void* key) { XFStringDelete(static_cast<XFString*>(key)); };
  table->free_value = [](void* value) { XFFstVectorDelete(static_cast<XFFstVector*>(value)); };
  return kXFOk;
}
