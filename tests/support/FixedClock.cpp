/*
 * Returns the preset time and counts the read.
 */
#include "support/FixedClock.h"

namespace torvane::support {

backup::LocalDateTime FixedClock::Now() const {
  ++reads_;
  return now_;
}

}  // namespace torvane::support
