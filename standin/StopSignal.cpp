/*
 * Turns termination signals into one pollable pipe descriptor; no code here reads the pipe, so its
 * first byte marks the stop for every thread that polls it.
 */
#include "StopSignal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace torvane::standin {
namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // Only async-signal-safe calls are allowed here, and the non-blocking pipe makes a write to a
  // full pipe fail at once instead of hanging the handler.
  [[maybe_unused]] const ssize_t ignored = write(g_pipe[1], &byte, 1);
}

void EnsurePipe() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot create the stop pipe");
  }
}

}  // namespace

void StopSignal::Install() {
  EnsurePipe();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int StopSignal::fd() {
  EnsurePipe();
  return g_pipe[0];
}

bool StopSignal::Requested() {
  pollfd entry{fd(), POLLIN, 0};
  return poll(&entry, 1, 0) > 0;
}

bool StopSignal::WaitReadable(int fd) {
  while (true) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {StopSignal::fd(), POLLIN, 0}};
    if (poll(entries, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // A pending stop wins over waiting data; an error or hang-up on fd also counts as readable, so
    // the caller's next call on it reports the failure.
    return (entries[1].revents & POLLIN) == 0;
  }
}

}  // namespace torvane::standin
