/*
 * Creates the main window, finds its DPI and sizes it by client area. CreateMainWindow leaves the
 * size to the system, so a caller follows it with WindowDpi and hands the result to SetClientSize.
 * Creation and size calculation share the same two style constants; if they differed, the client
 * area would come out wrong.
 */
#include "win32dialog/Win32Window.h"

#include <windows.h>
#include "win32dialog/Win32Resources.h"

namespace torvane::win32dialog {

namespace {

constexpr wchar_t kWindowClass[] = L"frmConexionBaseDeDatos";
// WS_VISIBLE is left out, so the window stays hidden until it is shown; WS_CLIPCHILDREN keeps the
// window's own painting off its controls.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// The per-monitor functions exist from Windows 10 on; older systems have one DPI for all.
template <class Function>
Function User32Function(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // An export that this system lacks gives a null pointer, which callers must test before use.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

ATOM RegisterWindowClass(WindowProcedure procedure) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(TORVANE_ICON_RESOURCE));
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(TORVANE_ICON_RESOURCE), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassExW(&windowClass);
}

}  // namespace

HWND CreateMainWindow(void* context, WindowProcedure procedure, const std::wstring& title) {
  // Registered once per process, with the procedure of the first call; a different procedure
  // passed later would have no effect. A failed registration is remembered as well.
  static const ATOM registered = RegisterWindowClass(procedure);
  if (registered == 0) return nullptr;
  // The procedure already receives messages, WM_NCCREATE among them, before this call returns, so
  // `context` must be usable by then.
  const HWND window = CreateWindowExW(kExtendedStyle, kWindowClass, title.c_str(), kStyle,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), context);
  if (window == nullptr) return nullptr;
  // Shown also in the title bar, which a dialog frame leaves without an icon otherwise.
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  SendMessageW(window, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(
                   LoadImageW(instance, MAKEINTRESOURCEW(TORVANE_ICON_RESOURCE), IMAGE_ICON,
                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
  return window;
}

unsigned WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    // A result of 0 means failure and falls through to the screen's DPI.
    if (const UINT dpi = getDpiForWindow(window); dpi != 0) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96u;
}

void SetClientSize(HWND window, int width, int height, unsigned dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, width, height};
  if (adjustForDpi != nullptr) {
    adjustForDpi(&frame, kStyle, FALSE, kExtendedStyle, dpi);
  } else {
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
  }
  // The adjusted rectangle grows outwards from the client area, so its left and top can be
  // negative and the size is the difference of the edges. With a 3-pixel frame on each side, a
  // client width of 406 runs from -3 to 409, which makes 412.
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace torvane::win32dialog
