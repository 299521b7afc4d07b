/*
 * Loads, searches and unloads a shared library through the Windows loader, passing the HMODULE
 * between the calls as an opaque pointer.
 */
#include "tests/support/module.h"

#include <windows.h>

namespace test {

const char* const kLibraryFileName = "tzelko2.dll";

void* LoadModuleFile(const std::filesystem::path& path) { return LoadLibraryW(path.c_str()); }

ModuleFunction FindModuleFunction(void* module, const char* name) {
  return reinterpret_cast<ModuleFunction>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace test
