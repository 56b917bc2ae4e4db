#pragma once

#include "backup/Clock.h"

namespace torvane::support {

// A clock that stays where the test set it and counts how often it was read.
class FixedClock : public backup::Clock {
 public:
  explicit FixedClock(backup::LocalDateTime now = {2026, 3, 7, 9, 5}) : now_(now) {}

  void Set(const backup::LocalDateTime& now) { now_ = now; }
  backup::LocalDateTime Now() const override;
  int reads() const { return reads_; }

 private:
  backup::LocalDateTime now_;
  mutable int reads_ = 0;
};

}  // namespace torvane::support
