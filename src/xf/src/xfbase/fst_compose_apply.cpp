/*
 * Applies a cascade of networks to a string, upward or downward, and turns the paths found into a
 * vector of strings. A step keeps one template context for each direction, made at the first apply
 * that way and used again for later inputs. A run first traverses, which resets the levels, sets
 * the reader on the first one and searches. It then copies the results out of the last level and
 * shrinks the contexts. The last level's output function decides whether sequences or a solution
 * tree are gathered. Networks have to be appended before the first apply, which reverses their
 * order once and for all.
 */
#include "xfbase/fst_compose_apply.h"

#include <utility>

#include "fsm/apply/output.h"
#include "fsm/apply/path_filter.h"
#include "fsm/apply/traversal.h"
#include "platform/scope_exit.h"
#include "xfbase/fst_utils.h"
#include "xfbase/memory.h"

namespace {

// The output function itself is the record of the output mode, so the traversal leaves a
// tree-building function in place and exchanges only the other.
bool BuildsTree(const fsm::APPLY_CONTEXT& level) {
  return level.output_function == fsm::add_to_solution_tree;
}

// Apart, so that asking again costs little.
[[gnu::noinline]] bool AllQuiet(const fsm::APPLY_CONTEXT_VECTOR& levels, XFFstDirection direction) {
  return std::ranges::none_of(levels.contexts, [&](const std::unique_ptr<fsm::APPLY_CONTEXT>& level) {
    return fsm::input_may_loop_silently(*level->network, direction);
  });
}

XFVector* Apply(XFFstComposeApply* step, XFFstDirection direction, const XFUnicodeString* input) {
  return step && input ? XFFstComposeApplyRun(XFFstComposeApplyKeptContext(*step, direction), input)
                       : nullptr;
}

}  // namespace

// The vector is reached through the context, so it has to go before the context does.
void fsm::XFDelete(APPLY_CONTEXT* context) {
  if (context) free_apply_context_vector(context->owner);
  free_apply_context(context);
}

XFFstComposeApply* XFFstComposeApplyCreate(XFFstOutputMode output_mode) {
  return XFCreateRecord<XFFstComposeApply>(
      "XFFstComposeApply", [&](XFFstComposeApply* step) { return XFFstComposeApplyInit(step, output_mode); });
}

// Overwrites the record without freeing what it holds, so a step in use has to go through
// XFFstComposeApplyDestroy instead.
XFErrorCode XFFstComposeApplyInit(XFFstComposeApply* step, XFFstOutputMode output_mode) {
  if (!step) return kXFInvalidArgument;
  *step = {.output_mode = output_mode};
  return kXFOk;
}

XFErrorCode XFFstComposeApplyDestroy(XFFstComposeApply* step) {
  if (!step) return kXFOk;
  // The templates go before the networks, since each holds a pointer into that vector.
  XFDelete(step->up);
  XFDelete(step->down);
  XFDelete(step->networks);
  // The output mode survives and `reversed` is false again, so the step can take new networks and
  // will turn them round at its next apply.
  return XFFstComposeApplyInit(step, step->output_mode);
}

XFErrorCode XFFstComposeApplyDelete(XFFstComposeApply* step) {
  XFFstComposeApplyDestroy(step);
  XFFree(step);
  return kXFOk;
}

XFErrorCode XFFstComposeApplyAppend(XFFstComposeApply* step, const XFFstVector* networks) {
  if (!step) return kXFInvalidArgument;
  if (!step->networks) step->networks = XFFstVectorCreate();
  return step->networks ? XFFstVectorAppendVector(step->networks, networks) : kXFOutOfMemory;
}

XFVector* XFFstComposeApplyUp(XFFstComposeApply* step, const XFUnicodeString* input) {
  return Apply(step, XFFstDirection::up, input);
}

XFVector* XFFstComposeApplyDown(XFFstComposeApply* step, const XFUnicodeString* input) {
  return Apply(step, XFFstDirection::down, input);
}

fsm::APPLY_CONTEXT* XFFstComposeApplyMakeContext(fsm::NV* nv, XFFstDirection direction,
                                                 XFFstOutputMode output_mode) {
  if (!nv || nv->nets.empty()) return nullptr;
  return XFFstGuarded<fsm::APPLY_CONTEXT*>(nullptr, [&]() -> fsm::APPLY_CONTEXT* {
    const fsm::Side input_side = fsm::input_side_of(direction);
    Owned<fsm::APPLY_CONTEXT> context{new fsm::APPLY_CONTEXT};
    context->network_vector = nv;
    context->direction = direction;
    context->output_side = fsm::output_side_of(direction);
    context->obey_flags = true;
    const bool every_path = output_mode == XFFstOutputMode::kEveryPath;
    // On success the context has its owner, the vector of levels that the lines below and every
    // run go through.
    if (!fsm::remake_apply_context_vector(
            *context, every_path ? fsm::collect_io_sequence : fsm::add_to_solution_tree)) {
      return nullptr;
    }
    if (nv->nets.size() > 1) {
      // The first network's own table would cut the symbols of the others into characters.
      fsm::PARSE_TABLE* common = XFFstMakeCommonParseTable(nv, input_side);
      // A null table passes when no symbol is long, and is then what the first network is given.
      if (!common && XFFstHasLongSymbols(nv, input_side)) return nullptr;
      // The table is put into the network, not into the context, so other contexts on that network
      // meet it too.
      fsm::replace_parse_table(*context->owner->first().network, input_side, common);
    }
    return context.release();
  });
}

fsm::APPLY_CONTEXT* XFFstComposeApplyGetContext(XFFstComposeApply* step, XFFstDirection direction) {
  if (!step) return nullptr;
  fsm::NV* nv = XFFstVectorGetNV(step->networks);
  // The list is turned in place, so the template of the other direction must not turn it back.
  // Networks appended as A, B, C stand as C, B, A for both.
  if (!std::exchange(step->reversed, true)) fsm::REVERSE_NV(nv);
  return XFFstComposeApplyMakeContext(nv, direction, step->output_mode);
}

fsm::APPLY_CONTEXT* XFFstComposeApplyKeptContext(XFFstComposeApply& step, XFFstDirection direction) {
  // A reference to the step's own field, so the assignment at the end stores the template. A
  // failed attempt stores null and the next apply tries again.
  fsm::APPLY_CONTEXT*& kept = direction == XFFstDirection::up ? step.up : step.down;
  if (kept) return kept;
  if (XFFstVectorGetCount(step.networks) == 0) {
    XFErrorSet(kXFNoNetworkToApply);
    return nullptr;
  }
  return kept = XFFstComposeApplyGetContext(&step, direction);
}

bool XFFstComposeApplyIsQuiet(XFFstComposeApply& step, XFFstDirection direction) {
  std::optional<bool>& quiet = direction == XFFstDirection::up ? step.quiet_up : step.quiet_down;
  const fsm::APPLY_CONTEXT* kept = direction == XFFstDirection::up ? step.up : step.down;
  // Without a template the answer is false but is not stored, so a later call can still decide.
  if (!quiet && kept) quiet = AllQuiet(*kept->owner, direction);
  return quiet.value_or(false);
}

bool XFFstComposeApplyTakesFilter(XFFstComposeApply& step, XFFstDirection direction) {
  const fsm::APPLY_CONTEXT* kept = direction == XFFstDirection::up ? step.up : step.down;
  return kept && kept->owner->contexts.size() == 1 && XFFstComposeApplyIsQuiet(step, direction);
}

XFVector* XFFstComposeApplyRun(fsm::APPLY_CONTEXT* context, const XFUnicodeString* input) {
  if (!context) return nullptr;
  // This tests whether there is a count, not whether it is above zero. A run that found nothing
  // still goes on to the results, which give an empty vector or null according to the mode.
  if (XFFstComposeApplyTraverse(*context, XFFstInput::Units(input), XFFstWanted::kResults))
    return XFFstComposeApplyResults(*context);
  XFFstComposeApplyShrink(*context);
  return nullptr;
}

std::optional<std::size_t> XFFstComposeApplyTraverse(fsm::APPLY_CONTEXT& context, const XFFstInput& input,
                                                     XFFstWanted wanted, fsm::PathFilter* filter,
                                                     fsm::ResultSink* sink) {
  fsm::APPLY_CONTEXT_VECTOR& levels = *context.owner;
  fsm::APPLY_CONTEXT& first = levels.first();
  fsm::APPLY_CONTEXT& last = levels.last();
  const fsm::OutputFunction output_function = last.output_function;
  last.path_filter = filter;
  // The template outlives the run, so a counting function, filter or sink left behind would change
  // the next one. This puts them back after a failure too.
  const platform::ScopeExit restore([&] {
    last.output_function = output_function;
    last.path_filter = nullptr;
    last.result_sink = nullptr;
  });
  // Distinct results have to be built to be counted, and to be told apart.
  if (wanted == XFFstWanted::kCount && !BuildsTree(last)) last.output_function = fsm::count_path;
  // Coming after the choice for counting, a sink replaces count_path when both are asked for.
  if (sink && !BuildsTree(last)) {
    last.output_function = fsm::offer_io_sequence;
    last.result_sink = sink;
  }

  return XFFstGuarded<std::optional<std::size_t>>(std::nullopt, [&] {
    fsm::reset_apply_context_vector(levels);
    // Asked for each time, since another cascade may have replaced the network's table.
    if (!fsm::set_context_parse_table(first)) throw fsm::Error();
    first.input_cursor = XFFstReadInput(input, *first.parse_table, first.input->symbols);
    if (!first.input_cursor) throw std::bad_alloc();
    // This reader takes the cursor for char16_t text, so cursor and reader have to be set as a
    // pair.
    first.input_reader = XFFstComposeApplyReadSymbol;
    const std::size_t paths = fsm::apply_context_vector(levels);
    // Several paths may spell one output. Three paths of which two agree give 3 here, but 2 from a
    // tree.
    if (!BuildsTree(last)) return paths;
    if (sink) {
      for (const fsm::IO_SEQUENCE& result : last.results->used()) {
        if (sink->take(result)) break;
      }
    }
    return last.results->count;
  });
}

XFVector* XFFstComposeApplyResults(fsm::APPLY_CONTEXT& context) {
  // Runs after the return value has been built, so the sequences and the tree can still be read
  // below.
  const platform::ScopeExit shrink([&] { XFFstComposeApplyShrink(context); });
  const fsm::APPLY_CONTEXT& last = context.owner->last();
  if (!BuildsTree(last)) return XFFstComposeApplySequenceResults(last.results->used());
  if (last.results->count == 0) return nullptr;
  Owned<XFVector> results{XFUnicodeStringVectorCreate()};
  const Owned<XFUnicodeString> prefix{XFUnicodeStringCreateEmpty()};
  // A failure partway drops the strings gathered so far, so the caller gets the whole list or
  // null.
  const bool complete =
      results && prefix &&
      XFFstComposeApplyTreeResults(*last.solution_tree, results.get(), prefix.get(), 0) == kXFOk;
  return complete ? results.release() : nullptr;
}

void XFFstComposeApplyShrink(fsm::APPLY_CONTEXT& context) {
  if (context.owner) fsm::shrink_apply_context_vector(*context.owner);
}

// The end of the input shows as NO_LABEL in `symbol`, not in the value returned.
fsm::ReadResult XFFstComposeApplyReadSymbol(fsm::LABEL_ID& symbol, fsm::APPLY_CONTEXT& context) {
  const auto* cursor = static_cast<const char16_t*>(context.input_cursor);
  symbol = XFFstReadSymbol(cursor, &cursor, context.parse_table);
  context.input_cursor = cursor;
  // A character that could not be interned must not pass for the end of the input.
  if (symbol == fsm::NO_LABEL && cursor && *cursor != 0) throw fsm::Error();
  return fsm::ReadResult::symbol;
}

XFVector* XFFstComposeApplySequenceResults(std::span<const fsm::IO_SEQUENCE> sequences) {
  Owned<XFVector> results{XFUnicodeStringVectorCreate()};
  const Owned<XFUnicodeString> text{XFUnicodeStringCreateEmpty()};
  if (!results || !text) return nullptr;
  for (const fsm::IO_SEQUENCE& sequence : sequences) {
    XFUnicodeStringClear(text.get());
    for (const fsm::LABEL_ID label : sequence.symbols.items()) {
      // NO_LABEL ends a sequence early: a, b, NO_LABEL, c spells "ab".
      if (label == fsm::NO_LABEL) break;
      if (XFFstAppendLabel(text.get(), label) != kXFOk) return nullptr;
    }
    if (XFVectorAppend(results.get(), text.get()) != kXFOk) return nullptr;
  }
  return results.release();
}

XFErrorCode XFFstComposeApplyTreeResults(const fsm::STATE& state, XFVector* results, XFUnicodeString* prefix,
                                         std::uint32_t depth) {
  return XFFstGuarded(kXFOutOfMemory, [&] {
    XFErrorCode error = kXFOk;
    std::vector<std::uint32_t> lengths{depth};  // Of the prefix at each state of the current path.
    XFUnicodeStringTruncate(prefix, depth);
    fsm::walk_solution_tree(state, [&](const fsm::STATE& node, const fsm::ARC* arc, std::size_t arcs_above) {
      if (arc && error == kXFOk) {
        // A label may add more than one unit, so the length before each arc is looked up, not
        // computed. From depth 0, arc a gives lengths 0, 1 and its child b gives 0, 1, 2 with
        // "ab". For a second child c the list is cut to 0, 1 and the prefix to "a", which gives
        // "ac".
        lengths.resize(arcs_above + 1);
        XFUnicodeStringTruncate(prefix, lengths.back());
        error = XFFstAppendLabel(prefix, arc->label);
        lengths.push_back(XFUnicodeStringGetLength(prefix));
      }
      // A final state may have arcs below it, so "ab" and "abc" can both come from one branch.
      // After an error, further calls change nothing.
      if (error == kXFOk && node.flags.has(fsm::StateFlag::final)) error = XFVectorAppend(results, prefix);
      return error == kXFOk;
    });
    return error;
  });
}
