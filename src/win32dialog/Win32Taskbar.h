#pragma once

#include <optional>

struct HWND__;
struct ITaskbarList3;

namespace torvane::win32dialog {

// The window's taskbar button as a progress bar (ITaskbarList3). Where the shell has no such
// list (before Windows 7, a session without a taskbar) it shows nothing, silently. Used on
// the window's thread only, whose COM apartment the program opened.
class Win32Taskbar {
 public:
  Win32Taskbar() = default;
  ~Win32Taskbar();
  Win32Taskbar(const Win32Taskbar&) = delete;
  Win32Taskbar& operator=(const Win32Taskbar&) = delete;

  // 0 to 100 fills the button that far; std::nullopt takes the progress off it.
  void ShowProgress(HWND__* window, std::optional<int> percent);

 private:
  ITaskbarList3* list_ = nullptr;
  bool unavailable_ = false;
};

}  // namespace torvane::win32dialog
