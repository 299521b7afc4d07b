// The input is a network file. It is loaded as the engine loads one, and some words are applied up and down.
//
// A valid network may have more paths than anybody can wait for. So before each level of a cascade runs, its
// paths are walked here on a budget, and the word is given up when that is spent.

#include "engine/fst_glue.h"
#include "fsm/apply/arc_access.h"
#include "fsm/apply/output.h"
#include "fsm/apply/traversal.h"
#include "fsm/reader/network_reader.h"
#include "platform/encoding.h"
#include "tests/fuzz/harness.h"
#include "tools/netwriter/netwriter.h"
#include "xfbase/fst_strategy_apply.h"
#include "xfbase/fst_utils.h"

namespace fuzz {
namespace {

using fsm::LABEL_ID;
using Symbols = std::span<const LABEL_ID>;

// SetBudget walks the UTF-16 word while the engine gets its Windows-1252 bytes, so a new word
// should keep to characters of that code page, or the two would differ.
constexpr const char16_t* kWords[] = {u"", u"a", u"ab", u"bab", u"etxea", u"ñ€a", u"a+Pl", u"@P.A.x@a"};
constexpr int kArcsPerWord = 2000;
// The header has no use for this byte. Unless it is set, the closing byte counts are taken to be right.
constexpr std::size_t kCheckCountsByte = 5;

// Shared by the walks of all levels while one word is applied. SetBudget refills it, and Apply
// puts it back before each further pass over the same word.
int arcs_left = 0;

// Follows at least the paths that the traversal will. `visited` has the states since the last symbol.
template <class Arcs>
bool Walk(const fsm::APPLY_CONTEXT& level, const Arcs& arcs, Symbols input,
          const std::vector<fsm::StateRef>& visited) {
  const fsm::SideTable& side = *fsm::select_lookup_tables(level.direction).input;
  const LABEL_ID symbol = input.empty() ? fsm::NO_LABEL : input.front();
  // How often a state may appear in `visited` before the walk stops going round an epsilon loop.
  const int most_visits = level.network->flags.has(fsm::NetFlag::composite) ? 2 : 1;
  return arcs.visit_arcs(visited.back(), symbol, [&](LABEL_ID label, fsm::StateRef target) {
    // False means that the budget is spent. Walk hands it up through the recursion to
    // IsAffordable.
    if (--arcs_left < 0) return false;
    const LABEL_ID wanted = side.visible[label];
    // Errs towards a match, since a path missed here would be a cost not counted. OTHER in the
    // network takes whatever symbol comes, and OTHER in the input takes any label but epsilon.
    const bool matches = side.symbols[label] == symbol || wanted == fsm::OTHER ||
                         (symbol == fsm::OTHER && wanted != fsm::EPSILON);
    // Consuming a symbol starts a new list of visited states, because coming back to a state with
    // less input left is progress.
    if (matches && !input.empty() && !Walk(level, arcs, input.subspan(1), {target})) return false;
    // An epsilon arc consumes nothing, so a loop of them would go on for ever. With one visit
    // allowed, an epsilon arc from the start state to itself is passed over at once, as the start
    // is already in the list; with two, it is followed once.
    if (wanted != fsm::EPSILON || std::ranges::count(visited, target) >= most_visits) return true;
    std::vector longer = visited;
    longer.push_back(target);
    return Walk(level, arcs, input, longer);
  });
}

// Chooses the arc reader by how the network is stored, and wraps it in ReducedArcs if the level
// has a match table. A linked network without a start state has no paths, so it is affordable as
// it stands.
bool IsAffordable(const fsm::APPLY_CONTEXT& level, Symbols input) {
  const auto walk = [&](auto arcs) {
    return level.match_table ? Walk(level, fsm::ReducedArcs(arcs, *level.match_table), input, {arcs.start()})
                             : Walk(level, arcs, input, {arcs.start()});
  };
  const fsm::NETWORK& net = *level.network;
  if (net.flags.has(fsm::NetFlag::compacted)) return walk(fsm::CompactedArcs(net));
  return !net.start_state || walk(fsm::LinkedArcs(net));
}

// Stands in as the output function of each level but the last. It collects the output of this
// level, walks the next level with that as input, and recurses only if the budget lasted.
void RunNextLevelIfAffordable(fsm::APPLY_CONTEXT& level) {
  const fsm::APPLY_CONTEXT& next = *level.owner->contexts[level.owner->current_level + 1];
  const bool affordable =
      fsm::collect_cascade_sequence(level) && IsAffordable(next, level.cascade_output->symbols.items());
  // The collected symbols served the walk alone. They are cleared on both outcomes, before the
  // recursion or the throw.
  fsm::reset_io_sequence(*level.cascade_output);
  if (!affordable) throw fsm::Error();
  fsm::recurse_depth_1st_apply(level);
}

// Returns false when even the first level would cost too much.
bool SetBudget(XFFstStrategyApply& strategy, XFFstDirection direction, const char16_t* word) {
  arcs_left = kArcsPerWord;
  XFFstComposeApply& step = *XFVectorElements<XFFstComposeApply*>(strategy.steps).front();
  const fsm::APPLY_CONTEXT* context = XFFstComposeApplyKeptContext(step, direction);
  if (!context) return true;
  const fsm::APPLY_CONTEXT_VECTOR& levels = *context->owner;
  for (const auto& level : levels.contexts) {
    // The last level keeps its own output function, as RunNextLevelIfAffordable looks up the
    // context at current_level + 1.
    if (level.get() != &levels.last()) level->output_function = RunNextLevelIfAffordable;
  }
  // Without a parse table the word cannot be split into symbols here. True lets the apply itself
  // go ahead.
  if (!XFFstGuarded(false, [&] { return fsm::set_context_parse_table(levels.first()); })) return true;
  std::vector<LABEL_ID> input;
  while (*word != 0) input.push_back(XFFstReadSymbol(word, &word, levels.first().parse_table));
  return IsAffordable(levels.first(), input);
}

void Apply(XFFstStrategyApply* strategy, const char16_t* word) {
  const std::string bytes = platform::to_windows_1252(word).bytes;
  std::vector<std::string> results;
  if (SetBudget(*strategy, XFFstDirection::up, word)) {
    // What the first walk left over. Collecting, counting and searching must all start from the
    // same amount; otherwise a later pass could give up sooner and seem to disagree.
    const int budget = arcs_left;
    const std::size_t count = CollectFstResultsUp(strategy, results, bytes);
    arcs_left = budget;
    Require(CountFstResults(strategy, bytes) == count, "counting and collecting agree");
    arcs_left = budget;
    Require(AnyFstResult(strategy, bytes, [](std::string_view) { return true; }) == (count > 0),
            "searching and collecting agree");
  }
  if (SetBudget(*strategy, XFFstDirection::down, word)) CollectFstResultsDown(strategy, results, bytes);
}

// Nearly every mutation makes the closing count wrong, and the network would be replaced by an empty one.
template <fsm::NetworkReader read>
fsm::NETWORK* ReadAndAgreeWithCount(fsm::NETWORK& net, fsm::ArcSection& section) {
  // After a successful read, `look_ahead` holds the first byte of the closing count. The rest is
  // read through a separate ByteSource, which tells how many bytes to step back, so that the
  // stream stands where it did. If the count says 500 and its tail takes 1 byte, `source.count`
  // becomes 499, and reading the tail again makes it 500.
  if (!read(net, section)) return nullptr;
  fsm::ByteSource ahead{section.source.stream};
  const std::int32_t declared = fsm::read_varint_tail(section.look_ahead, ahead);
  std::fseek(ahead.stream, -ahead.count, SEEK_CUR);
  section.source.count = declared - ahead.count;
  return &net;
}

}  // namespace

std::vector<std::string> Seeds() {
  using namespace netwriter;
  Network words;
  for (const Labels& path : {Same(u"a"), Same(u"ab"), Pair(u"etxe", u"etxea"), Pair(u"bab", u"ñ€a")})
    words.Accept(path);
  // The tag stands on one side only, with epsilon on the other, so the sides differ in length. The
  // word a+Pl in kWords spells this path.
  words.Accept({{u"a", u"a"}, {u"+Pl", kEpsilon}});

  Network flags;
  // Each path first sets feature A to x and reads an a, so the closing flag meets a known value:
  // @R.A.x@ finds what it requires, while @D.A@ finds a value it forbids.
  for (const Symbol flag : {u"@P.A.x@", u"@N.A.y@", u"@R.A.x@", u"@D.A@", u"@C.A@", u"@U.A.y@"})
    flags.Accept({{u"@P.A.x@", u"@P.A.x@"}, {u"a", u"a"}, {flag, flag}});

  // A single final state with four arcs to itself. They include an epsilon loop and OTHER on
  // either side, so the number of paths has no bound and the walk's limits come into play.
  Network loops;
  loops.states[kStart].final = true;
  for (const Label& label : Labels{{kOther, kOther}, {u"a", kOther}, {kOther, u"b"}, {kEpsilon, kEpsilon}})
    loops.AddArc(kStart, label, kStart);

  const auto symbol = [](const char16_t* name) { return Number(3) + String(name); };
  const std::string pair = Number(4) + Number(2) + Number(2) + String(u"e") + String(u"**EPSILON**");
  const std::vector<Property> classes = {
      {u"SIGMA", Number(5) + Number(4) + Number(-1) + symbol(u"a") + symbol(u"b") + symbol(u"OTHER") + pair},
      {u"EQV-VECTOR", Number(4) + Number(4) + Number(0) + Number(1) + Number(1) + Number(2) + Number(2)}};
  const std::vector<Property> others = {{u"N", Number(0) + Number(-300)},
                                        {u"C", Number(1) + "ab"},
                                        {u"S", Number(2) + String(u"s")},
                                        {u"B", Number(6) + Number(2) + "xy"}};
  const std::vector<Property> saved_sigma = {
      {u"SAVED-SIGMA", Number(5) + Number(2) + Number(-3) + String(u"P") + String(u"z") + String(u"OTHER")}};

  std::vector<std::string> seeds;
  // Both forms are needed because they have separate readers and separate arc access. Eight files
  // for each make sixteen seeds.
  for (const Form form : {Form::standard, Form::compacted}) {
    const std::string plain = Record(words, {form});
    const std::string looping = Record(loops, {form});
    seeds.insert(seeds.end(), {File({plain}), File({looping}, 101), File({Record(flags, {form})}),
                               File({Record(loops, {form, kComposite | kNumberedStates, others, {u"z"}})}),
                               File({Record(words, {form, kReducedLabelSet, classes})}),
                               File({Record(loops, {form, 0, saved_sigma})}, 8),
                               File({looping, plain, looping}), File({Record(flags, {form}), looping}, 21)});
  }
  return seeds;
}

void Run(std::string_view bytes) {
  // The loader takes a path, so the input goes through a file, under the same name each time.
  const std::string path = Folder().Write("network", bytes).string();
  Require(InitFstLayer() == FstResult::kOk, "the layer starts");
  // The size is checked first, as the sixth byte exists only in inputs of six bytes or more. The
  // readers have to be swapped before the load below.
  if (bytes.size() > kCheckCountsByte && bytes[kCheckCountsByte] == 0) {
    fsm::network_readers.standard = ReadAndAgreeWithCount<fsm::GET_ARCS_AND_STATES>;
    fsm::network_readers.compacted = ReadAndAgreeWithCount<fsm::MAP_ARC_BLOCK>;
  }
  if (XFFstStrategyApply* strategy = nullptr; LoadFstStrategy(strategy, path.c_str()) == FstResult::kOk) {
    for (const char16_t* word : kWords) Apply(strategy, word);
    DeleteFstStrategy(strategy);
  }
  // Runs even if the load failed, so that each input starts and ends the layer once.
  TerminateFstLayer();
}

}  // namespace fuzz
