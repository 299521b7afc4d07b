// One step of a strategy: networks applied as a cascade. They are added from the lower side upward, so
// applying up runs them first to last and applying down last to first.
//
// Results are a new vector of XFUnicodeString records, in which labels travel as fst_utils.h describes. An
// apply that fails gives null.

#pragma once

#include <optional>

#include "fsm/apply/context.h"
#include "xfbase/fst_utils.h"
#include "xfbase/fst_vector.h"
#include "xfbase/unicode_string.h"

using XFFstDirection = fsm::APPLY_DIRECTION;

enum class XFFstOutputMode {
  kEveryPath,        // One result for each path, in the order found; an empty vector when there is none.
  kDistinctResults,  // Each output once, through a solution tree; null when there is none.
};

struct XFFstComposeApply {
  XFFstVector* networks;  // Null until the first is added.
  bool reversed;  // The library wants them from the upper side down, and gets that at the first apply.
  XFFstOutputMode output_mode;
  // Templates, made at the first apply in their direction.
  fsm::APPLY_CONTEXT* up;
  fsm::APPLY_CONTEXT* down;
  // Whether no network of the template of that direction has a silent loop on its input side
  // (fsm/apply/path_filter.h); unknown until first asked.
  std::optional<bool> quiet_up;
  std::optional<bool> quiet_down;
};

namespace fsm {
// A template owns its context vector.
void XFDelete(APPLY_CONTEXT* context);
}  // namespace fsm

XFFstComposeApply* XFFstComposeApplyCreate(XFFstOutputMode output_mode);
XFErrorCode XFFstComposeApplyInit(XFFstComposeApply* step, XFFstOutputMode output_mode);
// The networks stay.
XFErrorCode XFFstComposeApplyDestroy(XFFstComposeApply* step);
XFErrorCode XFFstComposeApplyDelete(XFFstComposeApply* step);
inline void XFDelete(XFFstComposeApply* step) { XFFstComposeApplyDelete(step); }

XFErrorCode XFFstComposeApplyAppend(XFFstComposeApply* step, const XFFstVector* networks);

// A step without networks gives null and sets kXFNoNetworkToApply.
XFVector* XFFstComposeApplyUp(XFFstComposeApply* step, const XFUnicodeString* input);
XFVector* XFFstComposeApplyDown(XFFstComposeApply* step, const XFUnicodeString* input);

// Both give a new template, or null on failure. For a cascade they give the network that reads the input a
// parse table of the symbols of all.
fsm::APPLY_CONTEXT* XFFstComposeApplyMakeContext(fsm::NV* nv, XFFstDirection direction,
                                                 XFFstOutputMode output_mode);
fsm::APPLY_CONTEXT* XFFstComposeApplyGetContext(XFFstComposeApply* step, XFFstDirection direction);
// The step's own template, made when missing; null as for XFFstComposeApplyUp.
fsm::APPLY_CONTEXT* XFFstComposeApplyKeptContext(XFFstComposeApply& step, XFFstDirection direction);

XFVector* XFFstComposeApplyRun(fsm::APPLY_CONTEXT* context, const XFUnicodeString* input);

// Whether the step's template of that direction, once made, is quiet: no network of it can go round a loop
// without consuming input, so a run that is cut short misses no loop that it would have reported. Decided
// once for each step and direction, at the first run that asks, so that every run behaves alike.
bool XFFstComposeApplyIsQuiet(XFFstComposeApply& step, XFFstDirection direction);
// Whether the template takes a path filter: it is quiet and has one network.
bool XFFstComposeApplyTakesFilter(XFFstComposeApply& step, XFFstDirection direction);

// The two halves of a run. The first gives the number of results, or nothing on failure; when only that is
// wanted, no result need be built and the second must not follow. A filter is only for a template of which
// XFFstComposeApplyTakesFilter is true. A sink takes the results in place of the second half, one at a
// time and in their order: as the search finds them from a template that keeps every path, so that they
// need no room but one result's, and after it from one that keeps distinct results. It may end the run only
// where the template is quiet, and the number is then of the results until then; what it throws is a
// failure of the run.
//
// What a run grows beyond a small bound goes back after it: at the end of the second half, and through
// XFFstComposeApplyShrink where the caller reads no results.
enum class XFFstWanted { kResults, kCount };
std::optional<std::size_t> XFFstComposeApplyTraverse(fsm::APPLY_CONTEXT& context, const XFFstInput& input,
                                                     XFFstWanted wanted, fsm::PathFilter* filter = nullptr,
                                                     fsm::ResultSink* sink = nullptr);
XFVector* XFFstComposeApplyResults(fsm::APPLY_CONTEXT& context);
// Gives back what the template's contexts grew beyond a small bound, with the results that they hold.
void XFFstComposeApplyShrink(fsm::APPLY_CONTEXT& context);

// The first level's input reader.
fsm::ReadResult XFFstComposeApplyReadSymbol(fsm::LABEL_ID& symbol, fsm::APPLY_CONTEXT& context);

XFVector* XFFstComposeApplySequenceResults(std::span<const fsm::IO_SEQUENCE> sequences);
// Appends what the tree below the state spells, each time after the first `depth` units of the prefix.
XFErrorCode XFFstComposeApplyTreeResults(const fsm::STATE& state, XFVector* results, XFUnicodeString* prefix,
                                         std::uint32_t depth);
