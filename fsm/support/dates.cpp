/*
 * Gets dates and times from the C library's calls.
 */
#include "fsm/support/dates.h"

#include "fsm/support/errors.h"

namespace fsm {

std::tm* current_utc_date() {
  const std::time_t now = current_time(nullptr);
  // The flag is copied out before gm_time runs, which may reuse the buffer that local_time
  // returned.
  const int daylight_saving = local_time(&now)->tm_isdst;
  std::tm* date = gm_time(&now);
  date->tm_isdst = daylight_saving;
  return date;
}

std::time_t current_utc_as_local_time() { return make_time(current_utc_date()); }

std::tm* GMT_DATE() {
  out_of_memory_error("GMT_DATE");
  return nullptr;
}

}  // namespace fsm
