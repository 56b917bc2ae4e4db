/*
 * Delivers a message through a modal box or the event log, choosing at each call by whether the
 * process's window station is visible.
 */
#include "win32dialog/Win32MessageBox.h"

#include <windows.h>

#include "win32dialog/Win32Text.h"

namespace torvane::win32dialog {

namespace {

WORD EventType(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return EVENTLOG_ERROR_TYPE;
    case MessageIcon::Warning:
      return EVENTLOG_WARNING_TYPE;
    case MessageIcon::Information:
      break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

void ReportToEventLog(const std::string& text, MessageIcon icon, const std::string& title) {
  const HANDLE log = RegisterEventSourceW(nullptr, Wide(title).c_str());
  if (log == nullptr) return;
  const std::wstring message = Wide(text);
  LPCWSTR strings[] = {message.c_str()};
  ReportEventW(log, EventType(icon), 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

}  // namespace

bool VisibleWindowStation() {
  USEROBJECTFLAGS flags{};
  const HWINSTA station = GetProcessWindowStation();
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    // A station that cannot be queried counts as visible, so the message goes to a box.
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void ShowMessageBox(HWND owner, const std::string& text, MessageIcon icon,
                    const std::string& title) {
  if (!VisibleWindowStation()) {
    ReportToEventLog(text, icon, title);
    return;
  }
  // The icon kinds carry the platform's own style values; the button set is OK only (0).
  UINT style = MB_OK | static_cast<UINT>(icon);
  // An owner is disabled while the box is open; without one, MB_TASKMODAL disables the thread's
  // own top-level windows instead.
  style |= owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL | MB_SETFOREGROUND;
  // The temporaries from Wide live until the call returns, so both pointers stay valid while the
  // box is open.
  MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), style);
}

}  // namespace torvane::win32dialog
