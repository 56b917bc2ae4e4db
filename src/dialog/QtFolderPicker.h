#pragma once

#include <optional>
#include <string>

#include "discovery/BrowseFolderModule.h"

class QWidget;

namespace torvane::dialog {

// The toolkit's folder dialog, folders only and modal to its owner; the platform's own
// dialog where Qt has one.
class QtFolderPicker : public discovery::FolderPicker {
 public:
  explicit QtFolderPicker(QWidget& owner);

  std::optional<std::string> PickFolder(const std::string& title) override;

 private:
  QWidget& owner_;
};

}  // namespace torvane::dialog
