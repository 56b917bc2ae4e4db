/*
 * Shows progress on a taskbar button through a COM object created at the first percentage and kept
 * until destruction.
 */
#include "win32dialog/Win32Taskbar.h"

// clang-format off
#include <windows.h>
#include <shobjidl.h>
// clang-format on

namespace torvane::win32dialog {

Win32Taskbar::~Win32Taskbar() {
  if (list_ != nullptr) list_->Release();
}

void Win32Taskbar::ShowProgress(HWND window, std::optional<int> percent) {
  if (window == nullptr) return;
  if (list_ == nullptr) {
    // Nothing to take off a button that never showed any progress.
    if (unavailable_ || !percent) return;
    void* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                &list)) ||
        list == nullptr) {
      // Remembered, so that later progress calls return early instead of trying the creation
      // again.
      unavailable_ = true;
      return;
    }
    list_ = static_cast<ITaskbarList3*>(list);
    // HrInit must succeed before the list is used. On failure the pointer is cleared after
    // Release, which keeps the destructor from releasing it twice.
    if (FAILED(list_->HrInit())) {
      list_->Release();
      list_ = nullptr;
      unavailable_ = true;
      return;
    }
  }
  if (!percent) {
    list_->SetProgressState(window, TBPF_NOPROGRESS);
    return;
  }
  list_->SetProgressState(window, TBPF_NORMAL);
  list_->SetProgressValue(window, static_cast<ULONGLONG>(*percent), 100);
}

}  // namespace torvane::win32dialog
