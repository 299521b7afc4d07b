/*
 * Keeps networks by id, groups them into an ordered list of steps, and answers an input from the
 * first step that has results. Ids and steps come from a script or from single calls, and an id
 * has to be loaded before a step can name it. Applying, counting and testing all go through
 * RunSteps, which carries out pending optimizations, turns away inputs that are too long, and
 * tries the steps in turn. An upward apply or count that finds nothing may use the fallback labels
 * instead. Two further queries ask a lone network which beginnings it can read, without running
 * it.
 */
#include "xfbase/fst_strategy_apply.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "fsm/apply/fast_paths.h"
#include "fsm/apply/output.h"
#include "fsm/apply/path_filter.h"
#include "fsm/apply/prefix.h"
#include "platform/file.h"
#include "xfbase/fst_utils.h"
#include "xfbase/memory.h"
#include "xfbase/string_io.h"
#include "xfbase/string_tokenizer.h"

namespace {

// The limit is exclusive: an input of 499 is applied, one of 500 is not.
constexpr std::uint32_t kInputLimit = 500;
constexpr int kNoOptionArgument = -1;

// Gathers the networks of one step, which joins the strategy with its first.
class StepBuilder {
 public:
  StepBuilder(XFFstStrategyApply& strategy, XFFstOutputMode output_mode)
      : strategy_(strategy), output_mode_(output_mode) {}

  // Leaves the reporting of kXFInvalidFstId to the caller.
  XFErrorCode Add(const XFString& id) {
    const auto* networks = static_cast<const XFFstVector*>(XFHashtableGet(strategy_.networks, &id));
    // An id that the table lacks and an id without networks are refused alike.
    if (XFFstVectorGetCount(networks) == 0) return kXFInvalidFstId;
    // The step is made only once an id has proved good, so a list of unknown ids adds no empty
    // step to the strategy.
    if (!step_) {
      Owned<XFFstComposeApply> step{XFFstComposeApplyCreate(output_mode_)};
      XFFstComposeApply* const element = step.get();
      // The vector stores the pointer and frees the step through its callback. Until the append
      // has succeeded the step is still owned here, so a failure frees it once.
      if (!step || XFVectorAppend(strategy_.steps, &element) != kXFOk) return kXFOutOfMemory;
      step_ = step.release();
    }
    return XFFstComposeApplyAppend(step_, networks);
  }

 private:
  XFFstStrategyApply& strategy_;
  XFFstOutputMode output_mode_;
  XFFstComposeApply* step_ = nullptr;
};

// An unknown id is reported and passed over. With A, X, B and no X, the step still gets A and B,
// and the outcome of the report is returned at the end. No ids at all make no step and no error.
XFErrorCode AddScriptStep(XFFstStrategyApply& strategy, std::span<const XFString> ids,
                          XFFstOutputMode output_mode) {
  StepBuilder step(strategy, output_mode);
  XFErrorCode outcome = kXFOk;
  for (const XFString& id : ids) {
    const XFErrorCode error = step.Add(id);
    if (error != kXFOk && error != kXFInvalidFstId) return error;
    if (error) outcome = XFErrorReport(XFLogLevel::kError, kXFInvalidFstId, id.chars);
  }
  return outcome;
}

// Hands each line, with its fields, to `take` until that returns an error.
template <class Take>
XFErrorCode ForEachScriptLine(std::FILE* file, Take take) {
  const Owned<XFStringTokenizer> tokenizer{XFStringTokenizerCreate(" \t")};
  const Owned<XFString> line{XFStringCreateEmpty()};
  XFErrorCode error = tokenizer && line ? kXFOk : kXFOutOfMemory;
  // The error is tested on both sides of the read, since `take` may have failed on the line before
  // and the read may fail on this one.
  while (error == kXFOk && XFStringReadLine(line.get(), file, &error) && error == kXFOk) {
    // Only blanks and tabs separate fields, so the carriage return of a CRLF line would otherwise
    // become part of the last field, or make a blank line look filled.
    if (XFStringView(line.get()).ends_with('\r')) XFStringTruncate(line.get(), line->length - 1);
    const XFVector* fields = XFStringTokenizerTokenizeXFString(tokenizer.get(), line.get());
    error = fields ? take(*line, XFVectorElements<const XFString>(fields)) : kXFOutOfMemory;
    XFStringClear(line.get());
  }
  return error;
}

// There are three outcomes: a context with a count above zero, a failure, or neither when no step
// had results.
struct Answer {
  fsm::APPLY_CONTEXT* context = nullptr;  // Of the step that has results.
  std::size_t count = 0;
  bool failed = false;

  // A step without networks is passed over without `failed` being set, but it leaves
  // kXFNoNetworkToApply behind. The error code is asked as well, so that this does not bring on
  // the fallback.
  bool AllowsFallback() const { return !context && !failed && XFErrorGetCode() == kXFOk; }
};

// Hands the results of each step to a test until it passes. The run of a quiet step then ends; that of any
// other goes on without asking again, so that it still meets every loop that it would report.
class FirstPassing final : public fsm::ResultSink {
 public:
  explicit FirstPassing(const XFFstResultTest& test) : test_(test) {}

  // Has to be called before the run of each step, since it decides whether a pass may end that
  // run.
  void BeginStep(bool quiet) { quiet_ = quiet; }
  bool passed() const { return passed_; }

  bool take(const fsm::IO_SEQUENCE& result) override {
    passed_ = passed_ || test_(result.symbols.items());
    return passed_ && quiet_;
  }

 private:
  // Held by reference, so the test has to outlive this object.
  const XFFstResultTest& test_;
  bool quiet_ = false;
  bool passed_ = false;
};

// A filter serves a strategy of one step only, since with fewer results a step might not give the answer
// that it gives without one. A test is given the results of the steps in turn, and the first step that has
// any is the last it sees, whether one of them passed or not.
Answer RunSteps(XFFstStrategyApply* strategy, XFFstDirection direction, const XFFstInput& input,
                XFFstWanted wanted, fsm::PathFilter* filter = nullptr, FirstPassing* test = nullptr) {
  if (!strategy) return {.failed = true};
  // Options take effect here, at the next run, and not when they are set.
  if (strategy->options_changed) XFFstStrategyApplyOptimize(strategy);
  // An absent or overlong input counts as having no results, not as a failure, so an overlong one
  // can still get the upward fallback.
  if (!input.present() || input.length() >= strategy->input_limit) return {};
  const auto steps = XFVectorElements<XFFstComposeApply*>(strategy->steps);
  for (XFFstComposeApply* step : steps) {
    fsm::APPLY_CONTEXT* context = XFFstComposeApplyKeptContext(*step, direction);
    // No template for want of networks means the next step's turn. No template in spite of
    // networks leaves `count` empty below and ends the search as a failure.
    if (!context && XFFstVectorGetCount(step->networks) == 0) continue;
    const bool filtered = filter && steps.size() == 1 && XFFstComposeApplyTakesFilter(*step, direction);
    // Asked after the template has been made, since without one the answer is false.
    if (test) test->BeginStep(XFFstComposeApplyIsQuiet(*step, direction));
    const std::optional count =
        context ? XFFstComposeApplyTraverse(*context, input, wanted, filtered ? filter : nullptr, test)
                : std::nullopt;
    const bool answers = count && *count > 0;
    // Results to be read go back once they have been.
    if (context && !(answers && wanted == XFFstWanted::kResults && !test)) XFFstComposeApplyShrink(*context);
    // A failed step ends the search. Going on would let a later step answer an input that this one
    // might have answered.
    if (!count) return {.failed = true};
    // If the steps would give 0, 3 and 2 results, the second one's context is returned with 3 and
    // the third is not run. When results are wanted and there is no test, they are still in the
    // context, and the caller has to read them so that it shrinks.
    if (answers) return {context, *count};
  }
  return {};
}

// The list ends at NO_LABEL, which is left out of the span. A null list gives an empty one.
std::span<const fsm::LABEL_ID> LabelsOf(const fsm::LABEL_ID* list) {
  std::size_t count = 0;
  while (list && list[count] != fsm::NO_LABEL) ++count;
  return {list, count};
}

// The member pointer selects which of the strategy's lists is replaced. The old list is freed only
// after the new one exists, so running out of memory leaves it in use.
XFErrorCode SetLabels(XFFstStrategyApply* strategy, fsm::LABEL_ID* XFFstStrategyApply::*list,
                      const XFVector* names) {
  if (!strategy) return kXFInvalidArgument;
  fsm::LABEL_ID* labels = XFFstSymbolVectorToLabels(names);
  if (!labels) return kXFOutOfMemory;
  XFFree(std::exchange(strategy->*list, labels));
  // A name without a label shows as an early end. Three names whose second comes out as NO_LABEL
  // give a length of 1, not 3, and so an error, though the shortened list is already in place.
  return LabelsOf(labels).size() == XFVectorGetCount(names) ? kXFOk : kXFSymbolNamespaceFull;
}

// Only the first code point of the text is compared, whatever follows it.
bool StartsWithLabelOf(const XFUnicodeString* text, const fsm::LABEL_ID* list) {
  return XFFstLabelListContains(XFFstLabelCodePointToId(XFUnicodeStringGetFirstCodePoint(text)), list);
}

}  // namespace

XFFstStrategyApply* XFFstStrategyApplyCreate() {
  return XFCreateRecord<XFFstStrategyApply>("XFFstStrategyApply", XFFstStrategyApplyInit);
}

XFErrorCode XFFstStrategyApplyInit(XFFstStrategyApply* strategy) {
  if (!strategy) return kXFInvalidArgument;
  // Both stay owned here until the record is filled, so if one cannot be made the other is freed.
  Owned<XFHashtable> networks{XFHashtableCreate()};
  Owned<XFVector> steps{XFVectorCreate(sizeof(void*))};
  if (!networks || !steps) return XFErrorGetCode();
  XFHashtableInitStringToFstVector(networks.get());
  // With this callback the vector deletes its steps when it goes, so it has to be set before a
  // step is added.
  XFVectorSetCallbacks(steps.get(), nullptr, XFFstStrategyApplyFreeStep);
  *strategy = {.networks = networks.release(),
               .option_argument = kNoOptionArgument,
               .input_limit = kInputLimit,
               .steps = steps.release()};
  return kXFOk;
}

// The table and the step vector are gone afterwards, so the record needs XFFstStrategyApplyInit
// before it can be filled again.
XFErrorCode XFFstStrategyApplyDestroy(XFFstStrategyApply* strategy) {
  if (!strategy) return kXFOk;
  XFDelete(strategy->networks);
  XFDelete(strategy->options);
  XFDelete(strategy->steps);
  for (fsm::LABEL_ID* list : {strategy->fallback_labels, strategy->label_list_a, strategy->label_list_b})
    XFFree(list);
  *strategy = {};
  return kXFOk;
}

XFErrorCode XFFstStrategyApplyDelete(XFFstStrategyApply* strategy) {
  XFFstStrategyApplyDestroy(strategy);
  XFFree(strategy);
  return kXFOk;
}

XFErrorCode XFFstStrategyApplyFreeStep(void* slot) {
  // The vector's elements are pointers, so the slot is the address of a pointer to the step.
  return XFFstComposeApplyDelete(*static_cast<XFFstComposeApply**>(slot));
}

XFErrorCode XFFstStrategyApplyLoadFst(XFFstStrategyApply* strategy, const XFString* id,
                                      const XFString* directory, const XFString* name) {
  if (!strategy || !id) return XFErrorSet(kXFInvalidArgument);
  Owned<XFFstVector> networks{XFFstVectorCreate()};
  if (!networks) return kXFOutOfMemory;
  // Loading comes before the table is touched, so a file that cannot be read leaves the strategy
  // as it was.
  if (const XFErrorCode error = XFFstVectorLoadFile(networks.get(), name, directory)) return error;
  if (const XFErrorCode error = XFHashtablePut(strategy->networks, id, networks.get())) return error;
  static_cast<void>(networks.release());  // The table has it now.
  return kXFOk;
}

// Unlike a script line, this stops at the first unknown id. What the ids before it added stays in
// the strategy as a shorter step.
XFErrorCode XFFstStrategyApplyAddStep(const XFVector* ids, XFFstStrategyApply* strategy,
                                      XFFstOutputMode output_mode) {
  if (!strategy) return kXFInvalidArgument;
  StepBuilder step(*strategy, output_mode);
  for (const XFString& id : XFVectorElements<const XFString>(ids)) {
    if (const XFErrorCode error = step.Add(id))
      return error == kXFInvalidFstId ? XFErrorSet(error, id.chars) : error;
  }
  return kXFOk;
}

XFErrorCode XFFstStrategyApplyLoadScript(XFFstStrategyApply* strategy, const XFString* path,
                                         const XFString* directory, XFFstOutputMode output_mode) {
  if (!strategy || !path) return kXFInvalidArgument;
  const auto file =
      XFFstGuarded<platform::File>(nullptr, [&] { return platform::open_for_reading(XFStringView(path)); });
  if (!file) return XFErrorReport(XFLogLevel::kError, kXFCannotOpenForReading, path->chars);

  bool in_steps = false;
  return ForEachScriptLine(file.get(), [&](const XFString& line, std::span<const XFString> fields) {
    // The first blank line ends the network section for good. Before it, "lex lex.fst" loads the
    // file lex.fst under the id lex; after it, the same line would be a step of two ids. Later
    // blank lines add nothing.
    in_steps = in_steps || fields.empty();
    if (in_steps) return AddScriptStep(*strategy, fields, output_mode);
    if (fields.size() == 2) return XFFstStrategyApplyLoadFst(strategy, &fields[0], directory, &fields[1]);
    return XFErrorReport(XFLogLevel::kError, kXFInvalidScriptLine, line.chars, path->chars);
  });
}

XFErrorCode XFFstStrategyApplySetOptimizationText(XFFstStrategyApply* strategy, const char* text,
                                                  int argument) {
  const Owned<XFStringTokenizer> tokenizer{XFStringTokenizerCreate(" ")};
  const XFVector* options = XFStringTokenizerTokenize(tokenizer.get(), text);
  // The tokens belong to the tokenizer, which goes at the end of this function, so the strategy
  // has to take a copy of them.
  return options ? XFFstStrategyApplySetOptimizations(strategy, options, argument) : kXFOutOfMemory;
}

XFErrorCode XFFstStrategyApplySetOptimizations(XFFstStrategyApply* strategy, const XFVector* options,
                                               int argument) {
  if (!strategy) return kXFInvalidArgument;
  XFVector* copy = XFVectorCreateCopy(options);
  // Null options are allowed and remove the earlier ones. Only a copy that failed is an error.
  if (options && !copy) return kXFOutOfMemory;
  XFDelete(std::exchange(strategy->options, copy));
  strategy->option_argument = argument;
  // Just marks the work as due; XFFstStrategyApplyOptimize does it.
  strategy->options_changed = true;
  return kXFOk;
}

XFErrorCode XFFstStrategyApplyOptimize(XFFstStrategyApply* strategy) {
  // The mark is cleared before the work, so each setting of options is tried once, whether or not
  // it succeeds.
  if (!strategy || !std::exchange(strategy->options_changed, false)) return kXFOk;
  const Owned<XFFstVector> all{XFFstVectorCreate()};
  const Owned<XFHashtableIterator> entry{XFHashtableIteratorCreate(strategy->networks)};
  if (!all || !entry) return kXFOutOfMemory;
  // The networks of all ids are gathered first, so that the options are applied to them in one
  // call.
  while (XFHashtableIteratorNext(entry.get())) {
    const auto* networks = static_cast<const XFFstVector*>(XFHashtableIteratorGetValue(entry.get()));
    if (const XFErrorCode error = XFFstVectorAppendVector(all.get(), networks)) return error;
  }
  return XFFstVectorOptimize(all.get(), strategy->options);
}

XFVector* XFFstStrategyApplyUp(XFFstStrategyApply* strategy, const XFUnicodeString* input) {
  const Answer answer =
      RunSteps(strategy, XFFstDirection::up, XFFstInput::Units(input), XFFstWanted::kResults);
  if (answer.context) return XFFstComposeApplyResults(*answer.context);
  // The fallback belongs to this direction only. A failed run gives null without it.
  return answer.AllowsFallback() ? XFFstStrategyApplyFallback(input, strategy) : nullptr;
}

XFVector* XFFstStrategyApplyDown(XFFstStrategyApply* strategy, const XFUnicodeString* input) {
  const Answer answer =
      RunSteps(strategy, XFFstDirection::down, XFFstInput::Units(input), XFFstWanted::kResults);
  return answer.context ? XFFstComposeApplyResults(*answer.context) : nullptr;
}

std::size_t XFFstStrategyApplyCountUp(XFFstStrategyApply* strategy, const XFFstInput& input) {
  const Answer answer = RunSteps(strategy, XFFstDirection::up, input, XFFstWanted::kCount);
  // Keeps the count in step with XFFstStrategyApplyUp, whose fallback gives exactly one result,
  // without building that. A null strategy counts as failed, so it is not dereferenced here.
  return answer.AllowsFallback() && input.present() && strategy->fallback_labels ? 1 : answer.count;
}

std::size_t XFFstStrategyApplyCountUp(XFFstStrategyApply* strategy, const XFUnicodeString* input) {
  return XFFstStrategyApplyCountUp(strategy, XFFstInput::Units(input));
}

bool XFFstStrategyApplyAnyUp(XFFstStrategyApply* strategy, const XFFstInput& input,
                             const XFFstResultTest& test, fsm::PathFilter* filter) {
  FirstPassing first_passing(test);
  const Answer answer =
      RunSteps(strategy, XFFstDirection::up, input, XFFstWanted::kResults, filter, &first_passing);
  // A run that fails after a result has passed leaves no context, so the answer is false. The
  // fallback result is not put to the test.
  return answer.context && first_passing.passed();
}

bool XFFstStrategyApplyAnyUp(XFFstStrategyApply* strategy, const XFUnicodeString* input,
                             const XFFstResultTest& test, fsm::PathFilter* filter) {
  return XFFstStrategyApplyAnyUp(strategy, XFFstInput::Units(input), test, filter);
}

namespace {

// The context of a strategy of one step of one network, whose template has been made by an apply before, or
// null.
fsm::APPLY_CONTEXT* SoleContextUp(const XFFstStrategyApply& strategy) {
  const auto steps = XFVectorElements<XFFstComposeApply*>(strategy.steps);
  // Pending options may still change the network, and with fallback labels even an input that it
  // cannot read has a result. Neither case allows a conclusion from the network alone.
  if (strategy.options_changed || strategy.fallback_labels || steps.size() != 1 || !steps[0]->up)
    return nullptr;
  fsm::APPLY_CONTEXT_VECTOR& levels = *steps[0]->up->owner;
  return levels.contexts.size() == 1 && levels.first().network ? &levels.first() : nullptr;
}

// The symbol that a byte stands for, whatever follows it: a symbol of the table that begins no longer one, or
// a character that begins none, which the reader takes as a label of its own (NO_LABEL when there is none
// yet, which no arc can carry). False for a byte that does not stand so.
bool ByteSymbol(const fsm::PARSE_TABLE& table, const XFByteCode& code, char byte, fsm::LABEL_ID& symbol) {
  // A plain char may be negative, so it is made unsigned before it serves as an index.
  const char16_t c = code[static_cast<unsigned char>(byte)];
  if (c == 0 || !fsm::is_thin(c) || XFFstIsEscapeCodePoint(c)) return false;
  if (const fsm::CH_NODE* node = (*table.root)[c]) {
    symbol = node->id;
    // A node with children may begin a longer symbol. With "n" and "ng" in the table, the byte n
    // is refused, since the next byte decides which of them is read.
    return !node->children;
  }
  if (fsm::find_atomic_label(std::u16string_view(&c, 1), symbol) != fsm::LabelResult::ok)
    symbol = fsm::NO_LABEL;
  return true;
}

// Bounds the arrays on the stack. Of a longer text just the first 64 symbols are looked at.
constexpr std::size_t kMostSymbols = 64;

// The symbols of the bytes from the first that stand for symbols of their own; returns how many.
std::size_t ByteSymbols(const fsm::PARSE_TABLE& table, const XFByteCode& code, std::string_view text,
                        std::array<fsm::LABEL_ID, kMostSymbols>& symbols) {
  std::size_t count = 0;
  // The bounds are tested before the slot is passed on. A byte that is refused may have written to
  // its slot, but is not counted.
  while (count < text.size() && count < symbols.size() &&
         ByteSymbol(table, code, text[count], symbols[count]))
    ++count;
  return count;
}

}  // namespace

// Of the bytes that stand for symbols of their own, the network may read so many; what follows, anything.
std::size_t XFFstStrategyApplyReadableUp(XFFstStrategyApply* strategy, std::string_view text,
                                         const XFByteCode& code) {
  // The full length means that nothing is ruled out. It is also the answer when the network cannot
  // be asked or the query fails.
  if (!fsm::fast_paths_enabled) return text.size();
  if (!strategy) return 0;
  fsm::APPLY_CONTEXT* level = SoleContextUp(*strategy);
  if (!level) return text.size();
  return XFFstGuarded(text.size(), [&] {
    if (!fsm::set_context_parse_table(*level)) return text.size();
    std::array<fsm::LABEL_ID, kMostSymbols> symbols;
    const std::size_t count = ByteSymbols(*level->parse_table, code, text, symbols);
    const std::size_t read = fsm::readable_prefix_length(*level, {symbols.data(), count});
    // With 10 bytes of which 6 stand for symbols, a readable prefix of 4 gives 4. A prefix of all
    // 6 gives 10, since the seventh byte was not judged.
    return read < count ? read : text.size();
  });
}

// It answers where the beginning is all of bytes that stand for symbols of their own, and for those bytes.
bool XFFstStrategyApplyBytesAfterUp(XFFstStrategyApply* strategy, std::string_view beginning,
                                    const XFByteCode& code, std::bitset<256>& bytes) {
  // Starts with every byte allowed, so the early false returns below leave the caller with no
  // restriction.
  bytes.set();
  if (!fsm::fast_paths_enabled) return false;
  if (!strategy) {
    // Without a strategy nothing can be read, so no byte can follow, and that is a definite
    // answer.
    bytes.reset();
    return true;
  }
  fsm::APPLY_CONTEXT* level = SoleContextUp(*strategy);
  return level && XFFstGuarded(false, [&] {
           if (!fsm::set_context_parse_table(*level)) return false;
           std::array<fsm::LABEL_ID, kMostSymbols> symbols;
           // One byte that does not stand for its own symbol, or a beginning of more than 64
           // bytes, leaves the position in the network unknown.
           if (ByteSymbols(*level->parse_table, code, beginning, symbols) != beginning.size()) return false;
           std::vector<fsm::LABEL_ID> after;
           if (!fsm::symbols_after_prefix(*level, {symbols.data(), beginning.size()}, after)) return false;
           // With OTHER among the symbols no byte can be ruled out, so all stay set.
           if (std::ranges::find(after, fsm::OTHER) != after.end()) return true;
           std::ranges::sort(after);
           for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
             fsm::LABEL_ID symbol = fsm::NO_LABEL;
             // A bit is cleared only for a byte whose symbol is certain. If just the symbol of a
             // may follow, b is cleared, but a byte that might begin a longer symbol stays set.
             if (ByteSymbol(*level->parse_table, code, static_cast<char>(byte), symbol))
               bytes[byte] = symbol != fsm::NO_LABEL && std::ranges::binary_search(after, symbol);
           }
           return true;
         });
}

// The single result is the input followed by the labels in list order. A list that is set but
// empty therefore gives the input itself, while a null one gives no result.
XFVector* XFFstStrategyApplyFallback(const XFUnicodeString* input, const XFFstStrategyApply* strategy) {
  if (!input || !strategy || !strategy->fallback_labels) return nullptr;
  const Owned<XFUnicodeString> text{XFUnicodeStringCreateCopy(input)};
  Owned<XFVector> results{XFUnicodeStringVectorCreate()};
  if (!text || !results) return nullptr;
  for (const fsm::LABEL_ID label : LabelsOf(strategy->fallback_labels)) {
    if (XFFstAppendLabel(text.get(), label) != kXFOk) return nullptr;
  }
  return XFVectorAppend(results.get(), text.get()) == kXFOk ? results.release() : nullptr;
}

// Once this list is set, the two prefix queries stop narrowing anything, since SoleContextUp then
// gives null.
XFErrorCode XFFstStrategyApplySetFallbackLabels(XFFstStrategyApply* strategy, const XFVector* names) {
  return SetLabels(strategy, &XFFstStrategyApply::fallback_labels, names);
}

XFErrorCode XFFstStrategyApplySetLabelListA(XFFstStrategyApply* strategy, const XFVector* names) {
  return SetLabels(strategy, &XFFstStrategyApply::label_list_a, names);
}

XFErrorCode XFFstStrategyApplySetLabelListB(XFFstStrategyApply* strategy, const XFVector* names) {
  return SetLabels(strategy, &XFFstStrategyApply::label_list_b, names);
}

// NO_LABEL ends the list and is never found in it, so a character without a label matches nothing.
bool XFFstLabelListContains(fsm::LABEL_ID id, const fsm::LABEL_ID* list) {
  return std::ranges::count(LabelsOf(list), id) > 0;
}

// A list that was never set is null and counts as empty, so the answer is then false.
bool XFFstStrategyApplyStartsWithListA(const XFUnicodeString* text, const XFFstStrategyApply* strategy) {
  return strategy && StartsWithLabelOf(text, strategy->label_list_a);
}

bool XFFstStrategyApplyStartsWithListB(const XFUnicodeString* text, const XFFstStrategyApply* strategy) {
  return strategy && StartsWithLabelOf(text, strategy->label_list_b);
}
