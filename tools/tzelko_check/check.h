// tzelko-check: a console host, and the example for a host's author (docs/host-guide.md).

#pragma once

#include <filesystem>
#include <span>

// The whole program, for an entry point that knows how its system spells arguments. Returns the exit status.
int Run(const std::filesystem::path& program, std::span<const std::filesystem::path> arguments);
