#pragma once

#include <optional>
#include <string>

#include "discovery/BrowseFolderModule.h"

struct HWND__;

namespace torvane::win32dialog {

// The shell's folder dialog, modal to its owner, starting at the desktop, with only folders of
// the file system to confirm.
class Win32FolderPicker final : public discovery::FolderPicker {
 public:
  explicit Win32FolderPicker(HWND__* owner) : owner_(owner) {}
  std::optional<std::string> PickFolder(const std::string& title) override;

 private:
  HWND__* owner_;
};

}  // namespace torvane::win32dialog
