#pragma once

#include <optional>
#include <string>

namespace torvane::discovery {

// The system's folder dialog, modal to the window it was made for: the chosen folder's
// file-system path, or nothing when the operator cancelled or chose no real folder.
class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  virtual std::optional<std::string> PickFolder(const std::string& title) = 0;
};

// True when a folder was chosen; path then ends in "\".
bool BrowseFolder(FolderPicker& picker, const std::string& title, std::string& path);

}  // namespace torvane::discovery
