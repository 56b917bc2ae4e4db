#pragma once

#include <string>

#include "common/HostTypes.h"

struct HWND__;

namespace torvane::win32dialog {

// The platform's message box with an OK button only, modal to the program; returns when the
// operator has closed it. Without an owner it comes to the front on its own. Where nobody can
// see a window (a scheduled task that runs while its user is logged off, a service) the box
// would wait for ever, and hold back the task's later runs: the text then goes to the
// Application event log under the title as source, and the exit status tells the outcome.
void ShowMessageBox(HWND__* owner, const std::string& text, MessageIcon icon,
                    const std::string& title);

// True when the process's window station is one that a user sees.
bool VisibleWindowStation();

}  // namespace torvane::win32dialog
