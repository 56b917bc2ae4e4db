#pragma once

#include "dialog/DialogServices.h"

namespace torvane::win32dialog {

// Everything outside the window that its handlers reach, handed in by the program: the same
// services as the Qt window's, which hold no Qt.
using Win32DialogServices = dialog::DialogServices;

}  // namespace torvane::win32dialog
