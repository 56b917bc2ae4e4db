#pragma once

namespace torvane::standin {

// A process-wide "stop now" that every blocking wait can include in its poll(): SIGTERM and
// SIGINT write to a pipe whose read end then stays readable for good.
class StopSignal {
 public:
  // Installs the handlers; call once, before any thread starts.
  static void Install();
  static int fd();
  static bool Requested();
  // Waits until fd has something to read; false once a stop is requested, or when poll fails.
  static bool WaitReadable(int fd);
};

}  // namespace torvane::standin
