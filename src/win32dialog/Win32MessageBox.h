#pragma once

#include <string>

#include "common/HostTypes.h"

struct HWND__;

namespace torvane::win32dialog {

// The platform's message box with an OK button only, modal to the program; returns when the
// operator has closed it. Without an owner it comes to the front on its own.
void ShowMessageBox(HWND__* owner, const std::string& text, MessageIcon icon,
                    const std::string& title);

}  // namespace torvane::win32dialog
