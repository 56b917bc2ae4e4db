#include "win32dialog/Win32MessageBox.h"

#include <windows.h>
#include "win32dialog/Win32Text.h"

namespace torvane::win32dialog {

void ShowMessageBox(HWND owner, const std::string& text, MessageIcon icon,
                    const std::string& title) {
  // The icon kinds carry the platform's own style values; the button set is OK only (0).
  UINT style = MB_OK | static_cast<UINT>(icon);
  style |= owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL | MB_SETFOREGROUND;
  MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), style);
}

}  // namespace torvane::win32dialog
