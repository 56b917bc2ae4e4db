/*
 * Starts COM and the common controls for the thread that creates the session, and fetches the raw
 * command line.
 */
#include "win32dialog/Win32Session.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include "win32dialog/Win32Text.h"

namespace torvane::win32dialog {

Win32Session::Win32Session() {
  comStarted_ =
      SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
}

Win32Session::~Win32Session() {
  // Each successful CoInitializeEx, S_FALSE included, needs one matching CoUninitialize; a failed
  // one needs none.
  if (comStarted_) CoUninitialize();
}

std::string CommandLine() {
  return Utf8(GetCommandLineW());
}

}  // namespace torvane::win32dialog
