#pragma once

#include <chrono>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace torvane::bench {

// Watches a display for top-level windows being mapped: the moment a program's window is
// shown, as the X server sees it, whichever program it is and however it was built.
class WindowMapWatch {
 public:
  explicit WindowMapWatch(const std::string& display);
  ~WindowMapWatch();
  WindowMapWatch(const WindowMapWatch&) = delete;
  WindowMapWatch& operator=(const WindowMapWatch&) = delete;

  // When a top-level window with this title was mapped; nothing on time-out.
  std::optional<std::chrono::steady_clock::time_point> WaitForWindow(
      const std::string& title, std::chrono::milliseconds timeout);

 private:
  std::string Title(unsigned int window);

  xcb_connection_t* connection_ = nullptr;
  unsigned int utf8String_ = 0;
  unsigned int netWmName_ = 0;
};

}  // namespace torvane::bench
