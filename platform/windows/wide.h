#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

inline std::wstring to_wide(std::u16string_view text) { return {text.begin(), text.end()}; }
inline std::u16string from_wide(std::wstring_view text) { return {text.begin(), text.end()}; }

// The path that a system call of the form (buffer, size) -> length gives; empty when the call fails.
template <class Call>
std::wstring query_path(Call call) {
  constexpr DWORD kLongestPath = 32768;
  std::wstring path(kLongestPath, L'\0');
  const DWORD length = call(path.data(), kLongestPath);
  return path.substr(0, length < kLongestPath ? length : 0);
}

}  // namespace platform
