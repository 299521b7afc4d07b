#pragma once

#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

// A lock within one process that its owner may enter again.
using CriticalSection = std::recursive_mutex;

inline void sleep_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

}  // namespace platform
