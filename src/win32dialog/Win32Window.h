#pragma once

#include <cstdint>
#include <string>

struct HWND__;

namespace torvane::win32dialog {

using WindowProcedure = std::intptr_t(__stdcall*)(HWND__*, unsigned, std::uintptr_t, std::intptr_t);

// The program's window, created hidden where the platform places new windows: a fixed dialog
// frame with a title bar, its system menu and close button, neither minimise nor maximise,
// the dialog face colour behind the controls and the program's icon. The procedure gets
// `context` back as the creation parameter.
HWND__* CreateMainWindow(void* context, WindowProcedure procedure, const std::wstring& title);

// The DPI the window is drawn at: its monitor's where the system tells it, else the system's.
unsigned WindowDpi(HWND__* window);

// Sizes the window so that its client area is width by height pixels at the given DPI.
void SetClientSize(HWND__* window, int width, int height, unsigned dpi);

}  // namespace torvane::win32dialog
