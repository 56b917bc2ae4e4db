#include "backup/SystemClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace torvane::backup {
namespace {

LocalDateTime Fields(const std::tm& time) {
  return {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min};
}

bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute;
}

// Fourteen hours ahead of UTC, a zone in which the local date differs from UTC's for most of
// the day, so that a clock that gave UTC would be caught.
TEST(SystemClockTest, GivesTheLocalDateAndTimeOfTheMachine) {
#ifdef _WIN32
  // The Windows C runtime reads TZ as a three-letter name and the hours west of UTC.
  ASSERT_EQ(::setenv("TZ", "TVN-14", 1), 0);
#else
  ASSERT_EQ(::setenv("TZ", "<+14>-14", 1), 0);
#endif
  ::tzset();

  const std::time_t before = std::time(nullptr);
  const LocalDateTime now = SystemClock().Now();
  const std::time_t after = std::time(nullptr);

  std::tm expected{};
  bool matched = false;
  for (const std::time_t moment : {before, after}) {
    const std::time_t shifted = moment + 14 * 3600;
    ::gmtime_r(&shifted, &expected);
    matched = matched || now == Fields(expected);
  }
  EXPECT_TRUE(matched) << now.year << "-" << now.month << "-" << now.day << " " << now.hour << ":"
                       << now.minute;
}

}  // namespace
}  // namespace torvane::backup
