#include "platform/library_path.h"

#include "platform/windows/module.h"
#include "platform/windows/wide.h"

namespace platform {

HMODULE own_module() {
  static const wchar_t anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     &anchor, &module);
  return module;
}

std::u16string library_path() {
  return from_wide(
      query_path([](wchar_t* path, DWORD size) { return GetModuleFileNameW(own_module(), path, size); }));
}

}  // namespace platform
