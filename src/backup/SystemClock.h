#pragma once

#include "backup/Clock.h"

namespace torvane::backup {

// The machine's local date and time, as the operator reads it on the clock.
class SystemClock : public Clock {
 public:
  LocalDateTime Now() const override;
};

}  // namespace torvane::backup
