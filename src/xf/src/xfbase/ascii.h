#pragma once

#include <algorithm>
#include <string_view>

// Only A to Z have a case here, whatever locale the host has chosen.
constexpr bool XFEqualIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}
