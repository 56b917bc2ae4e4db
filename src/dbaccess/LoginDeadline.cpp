/*
 * Runs a helper thread beside a login, which wakes when the object is destroyed or when the limit
 * passes. In the second case it shuts down the TCP sockets whose descriptors are not in the list
 * taken at construction. The object has to be made before the driver connects, and expired() asked
 * after the driver's call returns and before the object goes.
 */
#include "dbaccess/LoginDeadline.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#endif

namespace torvane::dbaccess {

#ifdef _WIN32

struct LoginDeadline::Watch {};

LoginDeadline::LoginDeadline(std::chrono::milliseconds) {}
LoginDeadline::~LoginDeadline() = default;

bool LoginDeadline::expired() const {
  return false;
}

#else

namespace {

std::set<int> OpenDescriptors() {
  std::set<int> descriptors;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    descriptors.insert(std::atoi(entry.path().filename().c_str()));
  }
  return descriptors;
}

// Shut down, not closed: the driver still owns the descriptor and closes it itself, so no
// other file can take its number meanwhile.
void ShutDownIfTcp(int fd) {
  struct stat info {};
  // Also drops a number that was closed after it was listed.
  if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return;
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return;
  sockaddr_storage address{};
  length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  // A Unix-domain stream socket gets this far and is left alone.
  if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return;
  ::shutdown(fd, SHUT_RDWR);
}

}  // namespace

struct LoginDeadline::Watch {
  std::set<int> before = OpenDescriptors();
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  // Atomic because expired() reads it without taking the mutex.
  std::atomic<bool> expired{false};
  std::thread thread;
};

LoginDeadline::LoginDeadline(std::chrono::milliseconds limit) : watch_(std::make_unique<Watch>()) {
  Watch& watch = *watch_;
  watch.thread = std::thread([&watch, limit] {
    std::unique_lock lock(watch.mutex);
    // The predicate is tested before waiting, so a destructor that runs before the thread gets
    // here is not missed.
    if (watch.done.wait_for(lock, limit, [&watch] { return watch.finished; })) return;
    // Set before the shutdowns: they make the driver's call return, and the caller asks expired()
    // right after that.
    watch.expired = true;
    for (const int fd : OpenDescriptors()) {
      if (watch.before.count(fd) == 0) ShutDownIfTcp(fd);
    }
  });
}

LoginDeadline::~LoginDeadline() {
  {
    const std::lock_guard lock(watch_->mutex);
    watch_->finished = true;
  }
  watch_->done.notify_one();
  // The thread uses the Watch by reference, so it has to end before the Watch is freed.
  watch_->thread.join();
}

bool LoginDeadline::expired() const {
  return watch_->expired;
}

#endif

}  // namespace torvane::dbaccess
