/*
 * Keeps flags as bits in the enumeration's underlying integer type and works in constant
 * expressions.
 */
#pragma once

#include <initializer_list>
#include <type_traits>

namespace fsm {

// A set of the bits that an enumeration names.
template <class Flag>
class FlagSet {
 public:
  constexpr FlagSet() = default;
  constexpr FlagSet(std::initializer_list<Flag> flags) {
    for (const Flag flag : flags) set(flag);
  }

  // For a flag of several bits, one of them in the set is enough.
  constexpr bool has(Flag flag) const { return (bits_ & static_cast<Bits>(flag)) != 0; }
  constexpr void set(Flag flag, bool on = true) {
    // Small types are promoted to int by these operators, hence the cast back.
    bits_ = static_cast<Bits>(on ? bits_ | static_cast<Bits>(flag) : bits_ & ~static_cast<Bits>(flag));
  }
  constexpr void clear(Flag flag) { set(flag, false); }

  bool operator==(const FlagSet&) const = default;

 private:
  using Bits = std::underlying_type_t<Flag>;

  Bits bits_ = 0;
};

}  // namespace fsm
