#pragma once

#include <windows.h>

namespace platform {

// The library (or program) that holds this code, whatever its file is called.
HMODULE own_module();

}  // namespace platform
