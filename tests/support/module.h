// The system's loader of shared libraries.

#pragma once

#include <filesystem>

namespace test {

extern const char* const kLibraryFileName;

// Both give null on failure.
void* LoadModuleFile(const std::filesystem::path& path);
using ModuleFunction = void (*)();
ModuleFunction FindModuleFunction(void* module, const char* name);

void UnloadModule(void* module);

}  // namespace test
