#pragma once

#include "dialog/QtMessageBox.h"
#include "discovery/BrowseFolderModule.h"
#include "form/DialogServices.h"

namespace torvane::dialog {

// The dialog's services, with the message box the Qt window shows its messages in.
struct QtDialogServices : form::DialogServices {
  QtMessageBox messages;
  // The folder dialog; none: the toolkit's own, modal to the window.
  discovery::FolderPicker* folderPicker = nullptr;
};

}  // namespace torvane::dialog
