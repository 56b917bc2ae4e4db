#pragma once

#include <sys/types.h>

#include <string>

namespace torvane::bench {

// An Xvfb display of this benchmark's own, on a free display number, reachable only through
// its abstract local socket: no TCP, and no file in /tmp/.X11-unix that could clash with
// another display of the machine. The destructor ends it.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace torvane::bench
