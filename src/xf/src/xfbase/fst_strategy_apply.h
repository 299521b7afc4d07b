// A strategy holds networks by id and a list of steps made of them (fst_compose_apply.h). An input is tried
// on the steps in order, and the first that has a result gives the answer. Ids and names are XFStrings.

#pragma once

#include <bitset>
#include <functional>

#include "xfbase/fst_compose_apply.h"

struct XFFstStrategyApply {
  XFHashtable* networks;  // From ids to XFFstVectors.
  XFVector* options;      // Names of optimisations, or null.
  bool options_changed;
  int option_argument;
  std::uint32_t input_limit;  // An input this long runs no step.
  XFVector* steps;            // Of pointers, which it owns.
  // Each ends with NO_LABEL, or is null.
  fsm::LABEL_ID* fallback_labels;
  fsm::LABEL_ID* label_list_a;
  fsm::LABEL_ID* label_list_b;
};

XFFstStrategyApply* XFFstStrategyApplyCreate();
XFErrorCode XFFstStrategyApplyInit(XFFstStrategyApply* strategy);
// The networks stay until the layer stops.
XFErrorCode XFFstStrategyApplyDestroy(XFFstStrategyApply* strategy);
XFErrorCode XFFstStrategyApplyDelete(XFFstStrategyApply* strategy);
inline void XFDelete(XFFstStrategyApply* strategy) { XFFstStrategyApplyDelete(strategy); }
// The step vector's free callback.
XFErrorCode XFFstStrategyApplyFreeStep(void* slot);

// Stores the networks of a file under an id, in place of any earlier ones. After a failure nothing has
// changed.
XFErrorCode XFFstStrategyApplyLoadFst(XFFstStrategyApply* strategy, const XFString* id,
                                      const XFString* directory, const XFString* name);
// Adds the cascade of those ids' networks as the last step. An unknown id is kXFInvalidFstId, and leaves a
// step of the ids before it.
XFErrorCode XFFstStrategyApplyAddStep(const XFVector* ids, XFFstStrategyApply* strategy,
                                      XFFstOutputMode output_mode);
// A script has a line "id file" for each file, an empty line, and then a line of ids for each step.
XFErrorCode XFFstStrategyApplyLoadScript(XFFstStrategyApply* strategy, const XFString* path,
                                         const XFString* directory, XFFstOutputMode output_mode);

// The options take effect at the next apply (XFFstVectorOptimize). In a text they are separated by blanks.
XFErrorCode XFFstStrategyApplySetOptimizationText(XFFstStrategyApply* strategy, const char* text,
                                                  int argument);
XFErrorCode XFFstStrategyApplySetOptimizations(XFFstStrategyApply* strategy, const XFVector* options,
                                               int argument);
XFErrorCode XFFstStrategyApplyOptimize(XFFstStrategyApply* strategy);

// New results, or null when there are none. When no step answers and the current error code is kXFOk,
// applying up gives the fallback.
XFVector* XFFstStrategyApplyUp(XFFstStrategyApply* strategy, const XFUnicodeString* input);
XFVector* XFFstStrategyApplyDown(XFFstStrategyApply* strategy, const XFUnicodeString* input);
// The number of results that XFFstStrategyApplyUp would give, without building them.
std::size_t XFFstStrategyApplyCountUp(XFFstStrategyApply* strategy, const XFUnicodeString* input);
std::size_t XFFstStrategyApplyCountUp(XFFstStrategyApply* strategy, const XFFstInput& input);
// Whether the test holds for one of the results of applying up; there is no fallback. The test is given each
// result's symbols as the search finds them, in their order, and nothing is kept: so the search ends at the
// first result that passes where that is exact (fst_compose_apply.h), and elsewhere goes on without asking
// again. A test that throws is a failure inside the layer, and gives false. The filter serves only where it
// is exact, and is otherwise not asked: the results that it refuses may then be tested or not.
using XFFstResultTest = std::function<bool(std::span<const fsm::LABEL_ID> symbols)>;
bool XFFstStrategyApplyAnyUp(XFFstStrategyApply* strategy, const XFUnicodeString* input,
                             const XFFstResultTest& test, fsm::PathFilter* filter = nullptr);
bool XFFstStrategyApplyAnyUp(XFFstStrategyApply* strategy, const XFFstInput& input,
                             const XFFstResultTest& test, fsm::PathFilter* filter = nullptr);
// How many bytes of the text, from the first, may begin a text of the code for which applying up gives a
// result: fewer than all only when no text that begins with one more does. It errs only towards more, and
// applies nothing.
std::size_t XFFstStrategyApplyReadableUp(XFFstStrategyApply* strategy, std::string_view text,
                                         const XFByteCode& code);
// Clears the bytes of the code that cannot follow the beginning in a text for which applying up gives a
// result, and sets the others. False when it cannot tell: then all are set.
bool XFFstStrategyApplyBytesAfterUp(XFFstStrategyApply* strategy, std::string_view beginning,
                                    const XFByteCode& code, std::bitset<256>& bytes);
// One result, the input followed by the fallback labels; null when there are none.
XFVector* XFFstStrategyApplyFallback(const XFUnicodeString* input, const XFFstStrategyApply* strategy);

// Each takes the names of symbols. A name that cannot be interned ends the list, and is
// kXFSymbolNamespaceFull.
XFErrorCode XFFstStrategyApplySetFallbackLabels(XFFstStrategyApply* strategy, const XFVector* names);
XFErrorCode XFFstStrategyApplySetLabelListA(XFFstStrategyApply* strategy, const XFVector* names);
XFErrorCode XFFstStrategyApplySetLabelListB(XFFstStrategyApply* strategy, const XFVector* names);

bool XFFstLabelListContains(fsm::LABEL_ID id, const fsm::LABEL_ID* list);
// Whether the text begins with the code point of a label in the list.
bool XFFstStrategyApplyStartsWithListA(const XFUnicodeString* text, const XFFstStrategyApply* strategy);
bool XFFstStrategyApplyStartsWithListB(const XFUnicodeString* text, const XFFstStrategyApply* strategy);
