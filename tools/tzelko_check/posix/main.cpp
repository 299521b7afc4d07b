/*
 * Gets the program's own path from the /proc link, or argv[0] if that fails, for Run.
 */
#include <vector>

#include "tools/tzelko_check/check.h"

int main(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return Run(error ? argv[0] : program, std::vector<std::filesystem::path>(argv + 1, argv + argc));
}
