/*
 * Networks of states and labelled arcs are built here and written out as bytes. Accept and AddPath
 * grow a tree of words, ShareEndings merges states that behave alike, Record encodes one network
 * and File puts records behind a header. Record takes the reachable states first, numbers their
 * labels, then writes counts, flags, properties, alphabet and arcs in that order, closed by the
 * record's length. Most numbers pass through Groups, whose length varies with the value, and both
 * arc forms and the closing count have to allow for that.
 */
#include "tools/netwriter/netwriter.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace netwriter {
namespace {

constexpr std::uint32_t kStartIsFinal = 1U << 8;
constexpr std::uint32_t kCompacted = 1U << 9;
constexpr int kStringElements = 2;
constexpr std::size_t kHeaderLength = 20;
constexpr std::size_t kLocationLength = 4;
// The largest value, which no real state number reaches.
constexpr StateId kUnseen = static_cast<StateId>(-1);

// Most significant group first: `first_bits` bits beside the marks in the first byte, seven in each other.
std::string Groups(std::uint64_t value, int first_bits, unsigned marks = 0) {
  std::string bytes;
  unsigned more = 0;
  // Bytes are made from the last to the first, and all but the last carry 0x80. With six first
  // bits, 200 leaves 0x48 for the last byte and 1 for the first, giving 81 48. Marks must stay
  // clear of 0x80 and of the first bits.
  for (; value >> first_bits != 0; value >>= 7, more = 0x80) {
    bytes.insert(bytes.begin(), static_cast<char>((value & 0x7F) | more));
  }
  return static_cast<char>(value | marks | more) + bytes;
}

// Bit 0x40 is set in each label but clear in a non-negative Number, so a reader can tell a label
// from a state number. Index 3 on a last arc is 0x63; index 20 into a final state needs a second
// byte and becomes D0 14.
std::string StandardLabel(std::size_t index, bool final, bool last) {
  return Groups(index, 4, 0x40 | (last ? 0x20 : 0) | (final ? 0x10 : 0));
}

// Here 0x40 is free to mark a final target, since an offset always follows the label, and the
// index gains a fifth bit.
std::string CompactedLabel(std::size_t index, bool final, bool last) {
  return Groups(index, 5, (final ? 0x40 : 0) | (last ? 0x20 : 0));
}

std::string Count(std::size_t count) { return Number(static_cast<std::int64_t>(count)); }

// Fills from the end, so 300 in two bytes is 01 2C. Bits beyond the given length are dropped
// silently.
std::string BigEndian(std::size_t value, std::size_t length) {
  std::string bytes(length, '\0');
  for (; length > 0; value >>= 8) bytes[--length] = static_cast<char>(value);
  return bytes;
}

// Numbers things in the order in which they are first added.
template <class T>
struct Numbering {
  // A duplicate fails to insert and leaves the list alone, so an item's number is always its index
  // in items.
  void Add(const T& item) {
    if (number.emplace(item, items.size()).second) items.push_back(item);
  }

  std::vector<T> items;
  std::map<T, std::size_t> number;
};

// Depth first, so that the states along a word lie side by side.
std::vector<StateId> ReachableStates(const Network& network) {
  std::vector<StateId> order;
  std::vector<bool> seen(network.states.size());
  for (std::vector<StateId> pending{kStart}; !pending.empty();) {
    const StateId state = pending.back();
    pending.pop_back();
    // A state can be waiting more than once, because it is marked when taken and not when pushed.
    if (seen[state]) continue;
    seen[state] = true;
    order.push_back(state);
    const std::vector<Arc>& arcs = network.states[state].arcs;
    // Pushed in reverse, so that the first arc's target is taken first.
    for (auto arc = arcs.rbegin(); arc != arcs.rend(); ++arc) pending.push_back(arc->to);
  }
  return order;
}

std::string EncodeAlphabet(const Labels& labels, const std::vector<Symbol>& extra_symbols) {
  Numbering<Symbol> atoms;
  atoms.Add(kEpsilon);
  atoms.Add(kOther);
  // The two special symbols take the first numbers and are not written out, so symbol counts leave
  // them off while label entries still refer to their numbers.
  const std::size_t implied = atoms.items.size();
  for (const auto& [upper, lower] : labels) {
    atoms.Add(upper);
    atoms.Add(lower);
  }
  for (const Symbol& symbol : extra_symbols) atoms.Add(symbol);

  std::string bytes = Count(atoms.items.size() - implied) + Number(kStringElements);
  for (std::size_t i = implied; i < atoms.items.size(); ++i) bytes += String(atoms.items[i]);

  // One label with two different sides makes each label take two numbers; otherwise one number
  // stands for both sides.
  const bool pairs =
      std::ranges::any_of(labels, [](const Label& label) { return label.upper != label.lower; });
  bytes += Count(labels.size()) + Number(pairs ? 2 : 1);
  for (const auto& [upper, lower] : labels) {
    bytes += Count(atoms.number[upper]) + (pairs ? Count(atoms.number[lower]) : "");
  }
  return bytes;
}

std::string EncodeStandardArcs(const Network& network, const Numbering<Label>& labels) {
  struct Place {
    StateId state;
    std::size_t arc;
  };
  std::vector<Place> pending;
  // A start state without arcs writes nothing at all. States are pushed only if they have arcs, so
  // the loop can always take a next one.
  if (!network.states[kStart].arcs.empty()) pending.push_back({kStart, 0});
  std::vector<std::size_t> numbers(network.states.size(), kUnseen);
  std::size_t next_number = 0;
  numbers[kStart] = next_number++;

  std::string bytes;
  while (!pending.empty()) {
    const std::vector<Arc>& arcs = network.states[pending.back().state].arcs;
    const Arc& arc = arcs[pending.back().arc++];
    const bool last = &arc == &arcs.back();
    // Popped before the target is pushed, so the stack holds just states with arcs still to write.
    // The references stay valid because they point into the network, not into the stack.
    if (last) pending.pop_back();
    bytes += StandardLabel(labels.number.at(arc.label), network.states[arc.to].final, last);

    const bool is_new = numbers[arc.to] == kUnseen;
    if (is_new) numbers[arc.to] = next_number++;
    // A state met for the first time follows its arc directly, with its number implied by the
    // order. A known state, or one without arcs, is given by number instead.
    if (is_new && !network.states[arc.to].arcs.empty()) {
      pending.push_back({arc.to, 0});
    } else {
      bytes += Count(numbers[arc.to]);
    }
  }
  return bytes;
}

// An offset's length depends on the offsets before it. They only ever grow, so repeating the layout settles.
std::string EncodeCompactedArcs(const Network& network, const std::vector<StateId>& states,
                                const Numbering<Label>& labels, bool numbered) {
  std::vector<std::size_t> offsets(network.states.size());
  while (true) {
    std::vector<std::size_t> placed(offsets.size());
    std::string block;
    for (const StateId state : states) {
      placed[state] = block.size();
      if (numbered) block += Groups(state, 7);
      const std::vector<Arc>& arcs = network.states[state].arcs;
      // An index past the labels reads as the end of the state.
      if (arcs.empty()) block += CompactedLabel(labels.items.size(), false, true) + Groups(0, 7);
      for (const Arc& arc : arcs) {
        block +=
            CompactedLabel(labels.number.at(arc.label), network.states[arc.to].final, &arc == &arcs.back());
        block += Groups(offsets[arc.to], 7);
      }
    }
    // Equal layouts mean that the offsets written into this block are the true ones. If they
    // differ, the block is thrown away and built again from the new places.
    if (placed == offsets) return Count(offsets[kStart]) + Count(block.size()) + block;
    offsets = std::move(placed);
  }
}

// The count that closes a record includes its own bytes.
std::string ClosingCount(std::size_t length) {
  // Starts from the smallest possible answer. For 62 bytes, 63 fits in one byte and is right. For
  // 63, 64 already needs two bytes, so the total moves on to 65.
  std::size_t total = length + 1;
  while (length + Count(total).size() != total) ++total;
  return Count(total);
}

}  // namespace

Labels Same(std::u16string_view text) { return Pair(text, text); }

Labels Pair(std::u16string_view upper, std::u16string_view lower) {
  // The sides are aligned from the left, and the shorter one leaves its remaining labels at their
  // default.
  Labels labels(std::max(upper.size(), lower.size()));
  for (std::size_t i = 0; i < upper.size(); ++i) labels[i].upper = upper[i];
  for (std::size_t i = 0; i < lower.size(); ++i) labels[i].lower = lower[i];
  return labels;
}

StateId Network::AddState(bool final) {
  states.push_back({final, {}});
  return states.size() - 1;
}

void Network::AddArc(StateId from, Label label, StateId to) {
  states[from].arcs.push_back({std::move(label), to});
}

// Follows existing arcs as far as they match and returns the state reached, which is the given one
// if there are no labels. After ShareEndings several words may run through one state, so a path
// added there extends them all.
StateId Network::AddPath(StateId from, const Labels& labels) {
  for (const Label& label : labels) {
    const auto known = std::ranges::find(states[from].arcs, label, &Arc::label);
    if (known != states[from].arcs.end()) {
      from = known->to;
    } else {
      // The arc names the state that the next line creates, so the size must be read before the
      // state is added.
      AddArc(from, label, states.size());
      from = AddState();
    }
  }
  return from;
}

void Network::Accept(const Labels& labels) {
  const StateId last = AddPath(kStart, labels);
  states[last].final = true;
}

Network ShareEndings(const Network& network) {
  // Merged states keep their place so that numbers stay valid; they merely lose their incoming
  // arcs, and Record leaves them out as unreachable.
  Network shared = network;
  std::vector<StateId> twin(shared.states.size());
  std::iota(twin.begin(), twin.end(), kStart);
  // Going backwards meets most states after their successors, so few rounds are needed.
  for (bool merged = true; merged;) {
    merged = false;
    // Rebuilt each round, as the arcs inside the keys change. With "cat" and "bat" the two ends
    // merge first, which makes the states before "t" equal, and then those before "a", all in one
    // backward pass; a second round finds nothing.
    std::map<State, StateId> known;
    for (StateId id = shared.states.size(); id-- > 0;) {
      if (twin[id] != id) continue;
      for (Arc& arc : shared.states[id].arcs) {
        while (twin[arc.to] != arc.to) arc.to = twin[arc.to];
      }
      // The start keeps its own number even if another state equals it, because reading begins
      // there.
      if (id != kStart) twin[id] = known.emplace(shared.states[id], id).first->second;
      merged = merged || twin[id] != id;
    }
  }
  return shared;
}

std::string Record(const Network& network, const Options& options) {
  const std::vector<StateId> states = ReachableStates(network);
  Numbering<Label> labels;
  std::size_t arc_count = 0;
  for (const StateId state : states) {
    for (const Arc& arc : network.states[state].arcs) labels.Add(arc.label);
    arc_count += network.states[state].arcs.size();
  }
  const bool compacted = options.form == Form::compacted;
  const std::uint32_t flags =
      options.flags | (network.states[kStart].final ? kStartIsFinal : 0) | (compacted ? kCompacted : 0);

  std::string bytes =
      Count(states.size()) + Count(arc_count) + Number(flags) + Count(options.properties.size());
  // Names are encoded here, but values are copied as they are and must already be encoded.
  for (const auto& [name, value] : options.properties) bytes += String(name) + value;
  bytes += EncodeAlphabet(labels.items, options.extra_symbols);
  bytes += compacted ? EncodeCompactedArcs(network, states, labels, (flags & kNumberedStates) != 0)
                     : EncodeStandardArcs(network, labels);
  return bytes + ClosingCount(bytes.size());
}

std::string File(const std::vector<std::string>& records, int file_type) {
  const bool has_locations = file_type != 8 && file_type != 101;
  // Locations count from the start of the file, so their own table is included. Two records of 30
  // and 10 bytes start at 28 and 58, and the file has 68 bytes.
  const std::size_t first = kHeaderLength + (has_locations ? kLocationLength * records.size() : 0);
  std::string locations;
  std::string body;
  for (const std::string& record : records) {
    if (has_locations) locations += BigEndian(first + body.size(), kLocationLength);
    body += record;
  }
  const std::string no_copyright_or_date(6, '\0');
  const std::string reserved(4, '\0');
  return BigEndian(first + body.size(), 4) + BigEndian(file_type, 1) + no_copyright_or_date +
         BigEndian(kHeaderLength, 2) + BigEndian(records.size(), 3) + reserved + locations + body;
}

std::string File(const Network& network, Form form) { return File({Record(network, {.form = form})}); }

// Negative values are stored as magnitude with 0x40 as the sign, so 5 is 05 and -5 is 45.
std::string Number(std::int64_t value) { return value < 0 ? Groups(-value, 6, 0x40) : Groups(value, 6); }

// The length counts UTF-16 units, so a surrogate pair counts as two. "ab" becomes 02 00 61 00 62.
std::string String(std::u16string_view text) {
  std::string bytes = Count(text.size());
  for (const char16_t unit : text) bytes += BigEndian(unit, 2);
  return bytes;
}

}  // namespace netwriter
