// Builds a finite-state network in memory and writes it as a network file (docs/file-formats.md). It shares
// no code with the reader, so that each checks the other.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netwriter {

// A symbol's name, in UTF-16.
using Symbol = std::u16string;
inline constexpr const char16_t* kEpsilon = u"";
inline constexpr const char16_t* kOther = u"**OTHER**";

struct Label {
  Symbol upper;
  Symbol lower;

  auto operator<=>(const Label&) const = default;
};
using Labels = std::vector<Label>;

// One label for each character, the same on both sides.
Labels Same(std::u16string_view text);
// The two texts character by character, the shorter padded with EPSILON.
Labels Pair(std::u16string_view upper, std::u16string_view lower);

using StateId = std::size_t;
inline constexpr StateId kStart = 0;

struct Arc {
  Label label;
  StateId to;

  auto operator<=>(const Arc&) const = default;
};

struct State {
  bool final = false;
  std::vector<Arc> arcs;

  auto operator<=>(const State&) const = default;
};

struct Network {
  StateId AddState(bool final = false);
  void AddArc(StateId from, Label label, StateId to);
  // Follows the labels from a state, adding the arcs and states that are missing, and returns the last state.
  StateId AddPath(StateId from, const Labels& labels);
  // Makes the network accept one more path from its start.
  void Accept(const Labels& labels);

  std::vector<State> states{State{}};
};

// Merges states that have the same finality and the same arcs until no two are alike. The network gives the
// same results in the same order; a tree of words becomes its minimal automaton.
Network ShareEndings(const Network& network);

enum class Form { standard, compacted };

// Bits of a record's flag word that the writer does not work out by itself.
enum Flag : std::uint32_t {
  kDeterministic = 1U << 0,
  kTransitionTable = 1U << 11,
  kLeftBimachine = 1U << 14,
  kRightBimachine = 1U << 15,
  kReducedLabelSet = 1U << 16,
  kComposite = 1U << 17,
  kNumberedStates = 1U << 19,  // Compacted form: each state begins with its number.
};

struct Property {
  std::u16string name;
  std::string value;  // An encoded object: Number(kind), then its value.
};

struct Options {
  Form form = Form::standard;
  std::uint32_t flags = 0;
  std::vector<Property> properties;
  std::vector<Symbol> extra_symbols;  // Symbols of the network that no arc carries.
};

// The record of one network. States that cannot be reached from the start are left out.
std::string Record(const Network& network, const Options& options = {});

inline constexpr int kUsualFileType = 19;

// A whole file: header, locations and records.
std::string File(const std::vector<std::string>& records, int file_type = kUsualFileType);
std::string File(const Network& network, Form form);

// The value forms of the format.
std::string Number(std::int64_t value);
std::string String(std::u16string_view text);

}  // namespace netwriter
