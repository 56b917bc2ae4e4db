#pragma once

#include "dialog/DialogServices.h"
#include "dialog/QtMessageBox.h"

namespace torvane::dialog {

// The dialog's services, with the message box the Qt window shows its messages in.
struct QtDialogServices : DialogServices {
  QtMessageBox messages;
};

}  // namespace torvane::dialog
