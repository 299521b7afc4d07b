// Holds the traversal, in every form of network, to a plain recursive search over the network as it was
// before it was written.

#include <map>
#include <optional>
#include <random>
#include <set>

#include "fsm/model/arc_table.h"
#include "fsm/model/arc_vectors.h"
#include "tests/fsm/fsm_test.h"

namespace fsm {
namespace {

using netwriter::Form;
using netwriter::kEpsilon;
using netwriter::kOther;
using netwriter::Label;
using netwriter::Labels;
using netwriter::Network;
using netwriter::StateId;
using netwriter::Symbol;

constexpr const char16_t* kAltChain = u"*ALTCHAIN*";

// The first character is enough, because no other symbol used here begins with @.
bool IsFlag(const Symbol& symbol) { return symbol.starts_with(u'@'); }
// Such symbols read no input and write no output.
bool IsNothing(const Symbol& symbol) { return symbol.empty() || symbol == kAltChain; }

// Flags here are @X.A@ or @X.A.v@, of single letters. A value is 0, a letter, or a negated letter.
using Register = std::map<char16_t, int>;

// Tests a flag against the register and, for the letters that set something, changes the register.
// The parts have fixed places: in @D.A.x@ the letter is at 1, the name at 3 and the value at 5,
// while in @D.A@ the character at 4 is no dot, which gives the value 0. A name not met before
// starts at 0, unset.
bool Passes(const Symbol& flag, Register& values) {
  int& current = values[flag[3]];
  const int value = flag[4] == u'.' ? flag[5] : 0;
  switch (flag[1]) {
    case u'D':
      // After @N.A.x@ the register holds minus x, so @D.A.x@ passes and @D.A.y@ fails. An unset
      // register passes with any value and also without one.
      return value == 0 ? current == 0 : current < 0 ? current == -value : current != value;
    case u'R':
      return value == 0 ? current != 0 : current == value;
    case u'U':
      // A register that excludes another value does not stand in the way: after @N.A.x@, @U.A.y@
      // passes and sets y.
      if (current == -value || (current > 0 && current != value)) return false;
      [[fallthrough]];
    default:
      // P and a passing U store the value, N its negative, and C, which has no value, stores 0 and
      // so clears the register.
      current = flag[1] == u'N' ? -value : value;
      return true;
  }
}

// Finds all paths by plain recursion. Visit tries the arcs of a state in order, and Take says
// whether one can be followed and moves a copy of the place, so going back needs no undoing. When
// a level has read its whole input in a final state, its output becomes the input of the next.
// Results keep the order of the search and their duplicates, which Compare relies on.
class SlowSearch {
 public:
  SlowSearch(std::vector<Network> levels, bool up, bool obey_flags)
      : levels_(std::move(levels)), up_(up), obey_flags_(obey_flags) {
    // Upwards, the last network reads the input first.
    if (up) std::ranges::reverse(levels_);
    for (const Network& level : levels_) {
      // The sigma of a level holds both sides of every label, whichever side is read.
      std::set<Symbol>& sigma = sigmas_.emplace_back();
      for (const netwriter::State& state : level.states) {
        for (const netwriter::Arc& arc : state.arcs) sigma.insert({arc.label.upper, arc.label.lower});
      }
    }
  }

  // Gives nothing when the search is too large to be worth the time.
  std::optional<Strings> Apply(const std::string& text) {
    results_.clear();
    // Each call of Visit takes one step. A search that uses them all has only part of its results,
    // so Apply gives none of them.
    steps_left_ = 300;
    saw_loop = false;
    Tokens input;
    for (const char c : text) input.push_back({Symbol(1, c)});
    Visit(0, input, {});
    return steps_left_ > 0 ? std::optional(results_) : std::nullopt;
  }

  // Set when a path came back to a state without reading an ordinary symbol. Valid for the last
  // Apply, and the library is expected to give a message in just these cases.
  bool saw_loop = false;

 private:
  struct Token {
    Symbol symbol;
    // The symbols known to the levels that wrote this token; an unknown symbol is by definition
    // none of them.
    std::set<Symbol> cannot_be;  // For OTHER.
  };
  using Tokens = std::vector<Token>;

  struct Place {
    StateId state = netwriter::kStart;
    std::size_t position = 0;
    std::set<StateId> visited{netwriter::kStart};  // Since an ordinary symbol was last read.
    Register values;
    Tokens output;
  };

  void Visit(std::size_t level, const Tokens& input, const Place& place) {
    if (--steps_left_ <= 0) return;
    if (level == levels_.size()) {
      results_.emplace_back();
      for (const Token& token : input) results_.back() += token.symbol == kOther ? "?" : Thin(token.symbol);
      return;
    }
    const Token* token = place.position < input.size() ? &input[place.position] : nullptr;
    const netwriter::State& state = levels_[level].states[place.state];
    // The next level gets a fresh place, so neither flag values nor visited states carry over.
    // Coming before the arcs, this puts a shorter path ahead of its continuations.
    if (!token && state.final) Visit(level + 1, place.output, {});
    for (const netwriter::Arc& arc : state.arcs) {
      // Take may change the place even when it refuses the arc, so it works on a copy.
      if (Place next = place; Take(level, arc, token, next)) Visit(level, input, next);
    }
  }

  bool Take(std::size_t level, const netwriter::Arc& arc, const Token* token, Place& place) {
    const Symbol& in = up_ ? arc.label.lower : arc.label.upper;
    const Symbol& out = up_ ? arc.label.upper : arc.label.lower;
    const std::set<Symbol>& sigma = sigmas_[level];
    if (IsNothing(in) || IsFlag(in)) {
      if (IsFlag(in) && obey_flags_ && !Passes(in, place.values)) return false;
      // Coming back without having read an ordinary symbol could go on for ever, so the path is
      // cut here.
      if (!place.visited.insert(arc.to).second) {
        saw_loop = true;
        return false;
      }
      // Only a flag can match here, when flags are not obeyed and the level before has written it
      // as an ordinary symbol. The arc is open without a match too, but then reads nothing.
      if (token && token->symbol == in) ++place.position;
    } else if (token && (token->symbol == in || (in == kOther && !sigma.contains(token->symbol)) ||
                         (token->symbol == kOther && !token->cannot_be.contains(in)))) {
      // Three matches lead here: the same symbol; OTHER on the arc with a symbol outside this
      // sigma; or an OTHER token that may still be the symbol on the arc. Input was read, so the
      // watch for loops starts again from the new state.
      place.visited = {arc.to};
      ++place.position;
    } else {
      return false;
    }
    place.state = arc.to;

    if (IsNothing(out) || (IsFlag(out) && obey_flags_)) return true;
    // The pair OTHER:OTHER passes the very symbol on, so x stays x. OTHER opposite anything else
    // writes an unknown symbol.
    Token& written = place.output.emplace_back(out == kOther && in == kOther ? *token : Token{out});
    if (out == kOther) written.cannot_be.insert(sigma.begin(), sigma.end());
    return true;
  }

  std::vector<Network> levels_;
  std::vector<std::set<Symbol>> sigmas_;
  const bool up_;
  const bool obey_flags_;
  Strings results_;
  int steps_left_ = 0;
};

// One network twice: with an arc for each label, and with an arc for each class of labels.
struct Sample {
  Network full;
  Network reduced;
  // Just the classes that have an arc, in order of first use, without the one that holds the empty
  // label.
  std::vector<Labels> classes;
};

Label RandomLabel(std::mt19937& random, bool deterministic) {
  const Symbol symbols[] = {u"a", u"a", u"b", u"b", u"c", kEpsilon, kEpsilon, kOther};
  const Symbol flags[] = {u"@P.A.x@", u"@P.A.y@", u"@N.A.x@", u"@U.A.x@", u"@U.A.y@", u"@R.A.x@",
                          u"@R.A@",   u"@D.A.x@", u"@D.A@",   u"@C.A@",   u"@U.B.x@", u"@D.B@"};
  const auto pick = [&]() -> Symbol {
    // An *ALTCHAIN* would make the network nondeterministic, so it is drawn only where that is
    // allowed.
    if (!deterministic && random() % 25 == 0) return kAltChain;
    return random() % 4 == 0 ? flags[random() % std::size(flags)] : symbols[random() % std::size(symbols)];
  };
  const Symbol upper = pick();
  return {upper, random() % 2 == 0 ? upper : pick()};
}

// Sorts random labels into classes that do not overlap, then draws arcs by class: the full network
// gets an arc for each label of the class, the reduced one an arc for its first label. Both
// therefore accept the same paths once the reduced one is read with its classes.
Sample RandomSample(std::mt19937& random, bool deterministic) {
  std::vector<Labels> classes(8);
  // The empty label counts as taken from the start, so no class gets it by chance.
  std::set<Label> taken{Label{}};
  for (Labels& members : classes) {
    // The remainder is halved as an integer: 0 and 1 give one label, 2 gives two, so a third of
    // the classes have a pair.
    for (const std::size_t size = 1 + random() % 3 / 2; members.size() < size;) {
      if (const Label label = RandomLabel(random, deterministic); taken.insert(label).second) {
        members.push_back(label);
      }
    }
  }
  if (!deterministic) classes.push_back({Label{}});

  Sample sample;
  std::set<std::size_t> used;
  const std::size_t state_count = 2 + random() % 4;
  sample.full.states.resize(state_count);
  for (netwriter::State& state : sample.full.states) state.final = random() % 2 == 0;
  // Copied before there are arcs, to share the states and their finality.
  sample.reduced = sample.full;
  for (StateId from = 0; from < state_count; ++from) {
    const bool last = from + 1 == state_count;
    std::set<std::size_t> on_state;
    for (std::size_t arcs = random() % 4 + (last ? 0 : 1); arcs > 0; --arcs) {
      // The first arc of each state but the last leads to the next state, so all of them can be
      // reached.
      const StateId to = on_state.empty() && !last ? from + 1 : random() % state_count;
      const std::size_t index = random() % classes.size();
      // Drawing a class twice for one state would repeat its labels there, which a deterministic
      // network may not do.
      if (!on_state.insert(index).second && deterministic) continue;
      for (const Label& label : classes[index]) sample.full.AddArc(from, label, to);
      sample.reduced.AddArc(from, classes[index][0], to);
      if (classes[index][0] != Label{} && used.insert(index).second) sample.classes.push_back(classes[index]);
    }
  }
  return sample;
}

struct Variant {
  const char* name;
  Form form;
  std::uint32_t flags = 0;
  std::size_t vector_threshold = 0;
  bool without_table = false;  // Walks the linked states that the arc table copies.

  bool reduced() const { return (flags & netwriter::kReducedLabelSet) != 0; }
  // A reduced or vectorized network may find the same results in another order, so Compare sorts
  // them first.
  bool keeps_order() const { return !reduced() && vector_threshold == 0; }
};

constexpr Variant kVariants[] = {
    {"standard", Form::standard},
    {"standard, linked", Form::standard, 0, 0, true},
    {"compacted", Form::compacted},
    {"numbered", Form::compacted, netwriter::kNumberedStates},
    {"composite", Form::standard, netwriter::kComposite},
    {"composite, linked", Form::standard, netwriter::kComposite, 0, true},
    {"reduced, linked", Form::standard, netwriter::kReducedLabelSet, 0, true},
    {"vectorized", Form::standard, netwriter::kDeterministic, 1},
    {"partly vectorized", Form::standard, netwriter::kDeterministic, 3},
    {"reduced", Form::standard, netwriter::kReducedLabelSet},
    {"reduced and compacted", Form::compacted, netwriter::kReducedLabelSet},
    {"reduced and vectorized", Form::standard, netwriter::kReducedLabelSet | netwriter::kDeterministic, 2},
};

// What the solution tree should give: each result once, at the place where it was first found.
// Sorting would lose that order.
Strings FirstOccurrences(const Strings& results) {
  Strings distinct;
  for (const std::string& result : results) {
    if (std::ranges::count(distinct, result) == 0) distinct.push_back(result);
  }
  return distinct;
}

class RandomNetworks : public FsmTest {
 protected:
  // The cascade once for each variant.
  static std::vector<Nets> LoadVariants(const std::vector<Sample>& samples, bool deterministic) {
    Strings records;
    for (const Variant& variant : kVariants) {
      for (const Sample& sample : samples) {
        netwriter::Options options{variant.form, variant.flags};
        if (variant.reduced()) options.properties = ClassProperties(sample.classes);
        records.push_back(netwriter::Record(variant.reduced() ? sample.reduced : sample.full, options));
      }
    }
    const Nets nets = Load(netwriter::File(records));
    std::vector<Nets> cascades(std::size(kVariants));
    for (std::size_t i = 0; i < records.size(); ++i) {
      // Records lie variant by variant: with two levels, records 4 and 5 belong to variant 2.
      const std::size_t variant = i / samples.size();
      cascades[variant].push_back(nets.at(i));
      EXPECT_EQ(nets[i]->arc_table != nullptr, kVariants[variant].form == Form::standard);
      if (kVariants[variant].without_table) free_arc_table(*nets[i]);
      if (deterministic && kVariants[variant].vector_threshold > 0) {
        vectorize_net(*nets[i], kVariants[variant].vector_threshold);
      }
    }
    EXPECT_EQ(Said(), "");
    return cascades;
  }

  void Compare(const std::vector<Network>& levels, const std::vector<Nets>& cascades, bool up,
               bool obey_flags, bool tree) {
    SlowSearch slow(levels, up, obey_flags);
    // Each cascade serves all the texts, so anything left over from one input would show in the
    // next.
    std::vector<Cascade> fast;
    for (const Nets& nets : cascades) {
      fast.emplace_back(nets, up ? APPLY_DIRECTION::up : APPLY_DIRECTION::down,
                        tree ? add_to_solution_tree : collect_io_sequence, obey_flags);
    }
    for (const char* text : {"", "a", "b", "x", "ab", "ba", "ca", "ax", "aab", "bxa"}) {
      const std::optional paths = slow.Apply(text);
      if (!paths) continue;
      inputs_with_results += !paths->empty();
      for (std::size_t i = 0; i < fast.size(); ++i) {
        const Variant& variant = kVariants[i];
        if (slow.saw_loop && (variant.flags & netwriter::kComposite) != 0)
          continue;  // It goes round once more.
        Strings expected = tree ? FirstOccurrences(*paths) : *paths;
        Strings results = fast[i].Apply(text);
        if (!variant.keeps_order()) {
          std::ranges::sort(expected);
          std::ranges::sort(results);
        }
        ASSERT_EQ(results, expected) << variant.name << ", '" << text << "', up " << up;
        // The total counts every path, even where the tree has merged equal results.
        ASSERT_EQ(fast[i].vector->total, paths->size()) << variant.name << ", '" << text << "'";
        ASSERT_EQ(!Said().empty(), slow.saw_loop) << variant.name << ", '" << text << "'";
      }
    }
  }

  void CheckCascades(std::size_t level_count, unsigned seeds) {
    // Stops at the first seed that fails. The same seed draws the same networks again, so the
    // trace is enough to repeat it.
    for (unsigned seed = 0; seed < seeds && !HasFailure(); ++seed) {
      SCOPED_TRACE(seed);
      std::mt19937 random(seed);
      const bool deterministic = seed % 2 == 0;
      std::vector<Sample> samples;
      std::vector<Network> levels;
      while (levels.size() < level_count) {
        levels.push_back(samples.emplace_back(RandomSample(random, deterministic)).full);
      }
      const std::vector<Nets> cascades = LoadVariants(samples, deterministic);
      // The last argument gives the tree to one direction and the list to the other, and swaps
      // them every two seeds. Any four seeds in a row thus cover both directions, both outputs and
      // both kinds of network together.
      for (const bool up : {false, true})
        Compare(levels, cascades, up, random() % 4 != 0, up == (seed % 4 < 2));
    }
    // Guards against a run in which nearly every input fails on both sides and the comparison
    // shows nothing.
    EXPECT_GT(inputs_with_results, seeds) << "the networks are too poor to prove anything";
  }

  unsigned inputs_with_results = 0;
};

TEST_F(RandomNetworks, AgreeWithTheSlowSearchAlone) { CheckCascades(1, 60); }
TEST_F(RandomNetworks, AgreeWithTheSlowSearchInPairs) { CheckCascades(2, 60); }
TEST_F(RandomNetworks, AgreeWithTheSlowSearchInThrees) { CheckCascades(3, 40); }

}  // namespace
}  // namespace fsm
