#pragma once

#include <string>

namespace platform {

// The absolute path of the library (or program) that holds this code; empty when it cannot be found.
std::u16string library_path();

}  // namespace platform
