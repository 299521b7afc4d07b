// A sandbox, as some hosts run in, played by the tests.

#pragma once

#include <initializer_list>

namespace test {

// Installs a filter of the system calls under which each of these fails with EPERM, for the rest of the
// process's life and for its children. Returns false when the filter could not be installed.
bool RefuseSystemCalls(std::initializer_list<long> numbers);

}  // namespace test
