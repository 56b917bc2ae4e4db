/*
 * Starts a thread that waits for the destructor's signal or the limit, whichever comes first. At
 * the limit it reports the failure and ends the process. Both threads share the Watch block, where
 * mutex guards finished.
 */
#include "common/Watchdog.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "common/ExitStatus.h"

namespace torvane {

struct Watchdog::Watch {
  Watch(Failure f, HangReport r) : failure(std::move(f)), report(std::move(r)) {}

  Failure failure;
  HangReport report;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread thread;
};

Watchdog::Watchdog(std::chrono::milliseconds limit, Failure failure, HangReport report)
    : watch_(std::make_unique<Watch>(std::move(failure), std::move(report))) {
  Watch& watch = *watch_;
  watch.thread = std::thread([&watch, limit] {
    {
      std::unique_lock lock(watch.mutex);
      if (watch.done.wait_for(lock, limit, [&watch] { return watch.finished; })) return;
    }
    // The lock is released by now; a destructor arriving during the report blocks in join until
    // the process ends.
    if (watch.report) watch.report(watch.failure);
    std::_Exit(kExitBackupFailed);
  });
}

Watchdog::~Watchdog() {
  {
    const std::lock_guard lock(watch_->mutex);
    watch_->finished = true;
  }
  watch_->done.notify_one();
  watch_->thread.join();
}

}  // namespace torvane
