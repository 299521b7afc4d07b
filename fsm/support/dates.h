// Dates for file headers. The broken-down results live in the C library's shared buffer.

#pragma once

#include <ctime>

namespace fsm {

inline std::tm* gm_time(const std::time_t* time) { return std::gmtime(time); }
inline std::tm* local_time(const std::time_t* time) { return std::localtime(time); }
inline std::time_t make_time(std::tm* date) { return std::mktime(date); }
inline std::time_t current_time(std::time_t* time) { return std::time(time); }

// The present time in UTC, with the daylight-saving flag of the local time.
std::tm* current_utc_date();
// That date read as if it were local.
std::time_t current_utc_as_local_time();

// Always reports "Out of memory" and gives null.
std::tm* GMT_DATE();

}  // namespace fsm
