/*
 * Tallies file opens in a folder from queued inotify events, which Opens drains into a running
 * total, and lets a test wait out the file clock's current tick.
 */
#include "support/FileOpenCounter.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace torvane::support {

FileOpenCounter::FileOpenCounter(const std::filesystem::path& folder)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
    // A throwing constructor never runs the destructor, so the descriptor is closed here.
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("inotify on " + folder.string());
  }
}

FileOpenCounter::~FileOpenCounter() {
  ::close(fd_);
}

std::map<std::string, int> FileOpenCounter::Opens() {
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    // The descriptor is non-blocking, so an empty queue ends the loop instead of hanging.
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.mask & IN_Q_OVERFLOW) throw std::runtime_error("inotify queue overflowed");
      // Opening the folder itself gives no name. The name is NUL-padded, so the string stops at
      // the first NUL.
      if (event.len > 0) ++opens_[std::string(buffer + at + sizeof event)];
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  return opens_;
}

void WaitUntilTheFileClockHasPassed(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) throw std::runtime_error("stat " + file.string());
  for (;;) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Strictly later: an equal time is still the same tick.
    if (now.tv_sec > info.st_ctim.tv_sec ||
        (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec > info.st_ctim.tv_nsec)) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace torvane::support
