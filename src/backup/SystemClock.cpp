/*
 * Reads the clock once, so all the fields belong to the same instant.
 */
#include "backup/SystemClock.h"

#include <ctime>

namespace torvane::backup {

LocalDateTime SystemClock::Now() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // tm counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min};
}

}  // namespace torvane::backup
