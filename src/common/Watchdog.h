#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "common/Failure.h"

namespace torvane {

// How a hang is reported before the program ends: the failure as the run reports any other
// (standard error, the journal). It runs on the watchdog's own thread while another thread
// may still be stuck, so it must not wait for that one.
using HangReport = std::function<void(const Failure&)>;

// Ends the process when a piece of work outlives its limit, for work that nothing else can
// end: a driver call that spins inside itself returns neither to a time-out nor to a closed
// socket. When the limit passes before the object is dropped, the report gets the failure
// and the process ends at once with the status of a failed backup, without running the exit
// handlers that the stuck thread could still be using.
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, Failure failure, HangReport report);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace torvane
