// Tiny networks for the tests of the layers that load them from files.

#pragma once

#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/files.h"
#include "tools/netwriter/netwriter.h"

namespace test {

using Paths = std::vector<netwriter::Labels>;

inline std::string NetworkRecord(const Paths& paths, const netwriter::Options& options = {}) {
  netwriter::Network network;
  for (const netwriter::Labels& path : paths) network.Accept(path);
  return netwriter::Record(network, options);
}

inline std::string NetworkFile(const Paths& paths, const netwriter::Options& options = {}) {
  return netwriter::File({NetworkRecord(paths, options)});
}

// The path as those layers take it.
inline std::string Windows1252(const std::filesystem::path& path) {
  return platform::to_windows_1252(path.u16string()).bytes;
}

}  // namespace test
