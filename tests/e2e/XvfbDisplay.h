#pragma once

#include <sys/types.h>

#include <string>

namespace torvane::e2e {

// A private X server (Xvfb, Unix socket only) on a display number it picks itself, so that
// tests running side by side never share one. Stopped when the object goes. With a framebuffer
// folder, the server keeps its screen there as a file (XWD format, "Xvfb_screen0"), which a
// test can read without being a client of the server.
class XvfbDisplay {
 public:
  // Like any X server, by default it resets when its last client leaves, and a client that
  // connects during the reset is refused. A test whose clients come and go around a
  // long-lived one (a window manager that is still starting, say) keeps it from resetting.
  enum class Reset { WhenTheLastClientLeaves, Never };

  explicit XvfbDisplay(const std::string& xvfb, const std::string& framebufferFolder = {},
                       Reset reset = Reset::WhenTheLastClientLeaves);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":<number>", or empty when the server did not start.
  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace torvane::e2e
