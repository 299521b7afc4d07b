/*
 * Loads, searches and unloads a shared library through the dl functions, where RTLD_NOW makes
 * unresolved functions fail the load itself and not a later call.
 */
#include "tests/support/module.h"

#include <dlfcn.h>

namespace test {

const char* const kLibraryFileName = "libtzelko2.so";

void* LoadModuleFile(const std::filesystem::path& path) { return dlopen(path.c_str(), RTLD_NOW); }

ModuleFunction FindModuleFunction(void* module, const char* name) {
  return reinterpret_cast<ModuleFunction>(dlsym(module, name));
}

void UnloadModule(void* module) { dlclose(module); }

}  // namespace test
