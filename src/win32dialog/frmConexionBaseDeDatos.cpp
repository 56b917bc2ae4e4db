#include "win32dialog/frmConexionBaseDeDatos.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "common/ExitStatus.h"
#include "common/Failure.h"
#include "form/DialogState.h"
#include "win32dialog/Win32FolderPicker.h"
#include "win32dialog/Win32MessageBox.h"
#include "win32dialog/Win32Text.h"
#include "win32dialog/Win32Window.h"

namespace torvane::win32dialog {

namespace {

// How many items the open list of a drop-down shows before it scrolls.
constexpr int kDroppedItems = 8;
// A closed combo box is its field plus a three-pixel edge above and below.
constexpr int kComboEdges = 6;

const ControlSpec& Spec(int id) {
  for (const ControlSpec& spec : kControls) {
    if (spec.id == id) return spec;
  }
  return kControls.front();
}

int IdOf(form::Control control) {
  switch (control) {
    case form::Control::lblInstalacion:
      return kIdInstalacion;
    case form::Control::cboProviders:
      return kIdProviders;
    case form::Control::lblServidor:
      return kIdLblServidor;
    case form::Control::cboServidor:
      return kIdServidor;
    case form::Control::txtBaseDeDatos:
      return kIdBaseDeDatos;
    case form::Control::txtDestino:
      return kIdDestino;
    case form::Control::lblMensaje:
      return kIdMensaje;
  }
  return 0;
}

int Pixels(int twips, unsigned dpi) {
  return MulDiv(twips, static_cast<int>(dpi), 1440);
}

struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD extendedStyle;
};

ControlClass ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::FixedLabel:
      return {WC_STATICW, SS_LEFT, 0};
    case ControlKind::AutoSizedLabel:
      return {WC_STATICW, SS_LEFTNOWORDWRAP, 0};
    case ControlKind::DropDownList:
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case ControlKind::DropDownCombo:
      return {WC_COMBOBOXW, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0};
    case ControlKind::TextBox:
      return {WC_EDITW, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
      break;
  }
  return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0};
}

std::string ItemText(HWND combo, int index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return Utf8(text);
}

// A task for the window's thread (lParam: the std::function, which the window deletes), and
// the end of a statement that runs on a thread of its own.
constexpr UINT kRunTaskMessage = WM_APP + 1;
constexpr UINT kStatementEndedMessage = WM_APP + 2;

// What the operator does with keys and the mouse, in the client area and on the frame.
bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

HCURSOR BusyCursor() {
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));  // IDC_WAIT
}

}  // namespace

frmConexionBaseDeDatos::frmConexionBaseDeDatos(form::DialogServices services)
    : controller_(*this, std::move(services)) {
  window_ =
      CreateMainWindow(this, &frmConexionBaseDeDatos::WindowProcedure, Wide(form::kWindowTitle));
  if (window_ == nullptr) {
    throw Failure(static_cast<std::int32_t>(GetLastError()), form::kWindowNotCreated,
                  "frmConexionBaseDeDatos");
  }
  CreateControls();
  Layout(WindowDpi(window_));
}

frmConexionBaseDeDatos::~frmConexionBaseDeDatos() {
  if (window_ != nullptr) DestroyWindow(window_);
}

HWND frmConexionBaseDeDatos::Control(int id) const {
  return window_ == nullptr ? nullptr : GetDlgItem(window_, id);
}

HWND frmConexionBaseDeDatos::Control(form::Control control) const {
  return Control(IdOf(control));
}

void frmConexionBaseDeDatos::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const ControlSpec& spec : kControls) {
    const ControlClass kind = ClassOf(spec.kind);
    CreateWindowExW(kind.extendedStyle, kind.name, Wide(spec.caption).c_str(),
                    WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
  }
  for (const char* provider : form::kProviderEntries) {
    SendMessageW(Control(kIdProviders), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Wide(provider).c_str()));
  }
  // No length limit of their own: 0 asks for the largest the control allows.
  SendMessageW(Control(kIdBaseDeDatos), EM_SETLIMITTEXT, 0, 0);
  SendMessageW(Control(kIdDestino), EM_SETLIMITTEXT, 0, 0);
}

// Places every control at its twips converted at the given DPI, with the fonts for it, and
// gives the window its client size there.
void frmConexionBaseDeDatos::Layout(unsigned dpi) {
  dpi_ = dpi;
  fonts_.Create(dpi);
  for (const ControlSpec& spec : kControls) {
    const HWND control = Control(spec.id);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Get(spec.font)), FALSE);
    const int left = Pixels(spec.left, dpi);
    const int top = Pixels(spec.top, dpi);
    const int width = Pixels(spec.width, dpi);
    const int height = Pixels(spec.height, dpi);
    switch (spec.kind) {
      case ControlKind::AutoSizedLabel:
        SizeToCaption(control, left, top);
        break;
      case ControlKind::DropDownList:
      case ControlKind::DropDownCombo:
        // A combo box's height is that of its open list; its closed height follows from the
        // height of its field.
        SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - kComboEdges);
        MoveWindow(control, left, top, width, height * (kDroppedItems + 1), FALSE);
        break;
      default:
        MoveWindow(control, left, top, width, height, FALSE);
    }
  }
  SetClientSize(window_, Pixels(kClientWidth, dpi), Pixels(kClientHeight, dpi), dpi);
  InvalidateRect(window_, nullptr, TRUE);
}

// A label that sizes itself keeps its corner and takes the size of its caption on one line.
void frmConexionBaseDeDatos::SizeToCaption(HWND label, int left, int top) {
  const int length = GetWindowTextLengthW(label);
  std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(label, caption.data(), length + 1);
  const HDC context = GetDC(label);
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT size{0, 0, 0, 0};
  DrawTextW(context, caption.c_str(), length, &size, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  SelectObject(context, previous);
  ReleaseDC(label, context);
  MoveWindow(label, left, top, size.right, size.bottom, TRUE);
}

void frmConexionBaseDeDatos::Paint() {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(window_, &paint);
  // The rule under the heading is drawn in the colour of selected items, which follows the
  // operator's colour scheme.
  const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_HIGHLIGHT));
  const HGDIOBJ previous = SelectObject(context, pen);
  const int y = Pixels(kLineTop, dpi_);
  MoveToEx(context, Pixels(kLineLeft, dpi_), y, nullptr);
  LineTo(context, Pixels(kLineRight, dpi_) + 1, y);
  SelectObject(context, previous);
  DeleteObject(pen);
  EndPaint(window_, &paint);
}

LRESULT CALLBACK frmConexionBaseDeDatos::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                         LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<frmConexionBaseDeDatos*>(
        reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->window_ = window;
  }
  auto* form = reinterpret_cast<frmConexionBaseDeDatos*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return form->OnMessage(message, wParam, lParam);
}

LRESULT frmConexionBaseDeDatos::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = window_;
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      const auto label = reinterpret_cast<HWND>(lParam);
      if (!Spec(GetDlgCtrlID(label)).highlight) break;
      const auto context = reinterpret_cast<HDC>(wParam);
      SetTextColor(context, GetSysColor(COLOR_HIGHLIGHT));
      SetBkColor(context, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (!Busy()) break;
      SetCursor(BusyCursor());
      return TRUE;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SYSCOLORCHANGE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    // The dialog manager asks for the next control this way after a label's access key.
    case WM_NEXTDLGCTL: {
      const HWND next = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam)
                                            : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
      if (next != nullptr) SetFocus(next);
      return 0;
    }
    // A window that is no dialog keeps its focus across activation only if it does so itself.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window, focus)) lastFocus_ = focus;
      } else if (lastFocus_ != nullptr && IsWindow(lastFocus_)) {
        SetFocus(lastFocus_);
      }
      return 0;
    case WM_DPICHANGED: {
      Layout(HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case kRunTaskMessage: {
      const std::unique_ptr<std::function<void()>> task(
          reinterpret_cast<std::function<void()>*>(lParam));
      (*task)();
      return 0;
    }
    // Sent, not queued, by the taskbar's menu or the system menu: the run's loop cannot drop it.
    case WM_CLOSE:
      if (statementRunning_) return 0;
      break;
    case WM_SYSCOMMAND:
      if (statementRunning_ && (wParam & 0xFFF0) == SC_CLOSE) return 0;
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void frmConexionBaseDeDatos::OnCommand(int id, int notification) {
  switch (id) {
    case kIdProviders:
      if (notification == CBN_SELCHANGE) controller_.cboProviders_Click();
      break;
    case kIdServidor:
      if (notification == CBN_SELCHANGE) {
        ShowPickedServer();
        controller_.cboServidor_Click();
      }
      break;
    case kIdExaminar:
      if (notification == BN_CLICKED) controller_.cmdExaminar_Click();
      break;
    case kIdAceptar:
      if (notification == BN_CLICKED) controller_.cmdAceptar_Click();
      break;
    // The button's click, and Esc through the dialog manager.
    case kIdCancel:
      if (notification == BN_CLICKED) controller_.cmdCancelar_Click();
      break;
    // Enter: the dialog manager sends the OK identifier, which no control has. The window has
    // no default button, so Enter presses only a button that has the focus.
    case kIdOk:
      if (const HWND focus = GetFocus();
          focus != nullptr && IsChild(window_, focus) &&
          (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0) {
        SendMessageW(focus, BM_CLICK, 0, 0);
      }
      break;
    default:
      break;
  }
}

// The combo box tells of a pick from its list before it copies the item into its field; the
// handler, which reads the field, must see the server just picked, as a Click after the
// list's text changed would.
void frmConexionBaseDeDatos::ShowPickedServer() {
  const HWND servers = Control(kIdServidor);
  const auto index = static_cast<int>(SendMessageW(servers, CB_GETCURSEL, 0, 0));
  if (index == CB_ERR) return;
  SetWindowTextW(servers, Wide(ItemText(servers, index)).c_str());
}

std::optional<std::string> frmConexionBaseDeDatos::PickFolder(const std::string& title) {
  return Win32FolderPicker(window_).PickFolder(title);
}

void frmConexionBaseDeDatos::Close() {
  if (window_ != nullptr) SendMessageW(window_, WM_CLOSE, 0, 0);
}

int frmConexionBaseDeDatos::Run() {
  controller_.CollectServers();
  ShowWindow(window_, SW_SHOWDEFAULT);
  UpdateWindow(window_);
  SetFocus(Control(kIdProviders));
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
  return controller_.FailureReported() ? kExitBackupFailed : static_cast<int>(message.wParam);
}

bool frmConexionBaseDeDatos::Seen() const {
  return IsWindowVisible(window_) != FALSE;
}

void frmConexionBaseDeDatos::Dispatch(MSG& message) {
  if (window_ != nullptr && IsDialogMessageW(window_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void frmConexionBaseDeDatos::RunStatement(const std::function<void()>& statement) {
  const HWND window = window_;
  std::exception_ptr failure;
  statementRunning_ = true;
  std::thread worker([&] {
    try {
      statement();
    } catch (...) {
      failure = std::current_exception();
    }
    PostMessageW(window, kStatementEndedMessage, 0, 0);
  });
  std::optional<int> quit;
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got < 0) break;  // no queue to read: the statement's end is awaited below
    if (got == 0) {
      // Left for the main loop once the statement has ended.
      quit = static_cast<int>(message.wParam);
      continue;
    }
    if (message.hwnd == window && message.message == kStatementEndedMessage) break;
    if (IsInput(message.message) && !IsCancel(message)) continue;
    Dispatch(message);
  }
  worker.join();
  statementRunning_ = false;
  if (quit) PostQuitMessage(*quit);
  if (failure) std::rethrow_exception(failure);
}

// Esc, which the dialog manager makes Cancelar's command, and the mouse on Cancelar itself.
bool frmConexionBaseDeDatos::IsCancel(const MSG& message) const {
  if (message.message == WM_KEYDOWN || message.message == WM_KEYUP) {
    return message.wParam == VK_ESCAPE;
  }
  return message.hwnd == Control(kIdCancel) &&
         (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONUP ||
          message.message == WM_MOUSEMOVE);
}

void frmConexionBaseDeDatos::PostToWindow(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  if (window_ != nullptr &&
      PostMessageW(window_, kRunTaskMessage, 0, reinterpret_cast<LPARAM>(owned.get()))) {
    owned.release();
  }
}

void frmConexionBaseDeDatos::ShowTaskbarProgress(std::optional<int> percent) {
  taskbar_.ShowProgress(window_, percent);
}

void frmConexionBaseDeDatos::DoEvents() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the main loop, which ends the program on it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

std::string frmConexionBaseDeDatos::ControlText(int id) const {
  const HWND control = Control(id);
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied < 0 ? 0 : copied));
  return Utf8(text);
}

void frmConexionBaseDeDatos::SetControlText(int id, const std::string& text) {
  SetWindowTextW(Control(id), Wide(text).c_str());
}

std::string frmConexionBaseDeDatos::Text(form::Control control) {
  return ControlText(IdOf(control));
}

void frmConexionBaseDeDatos::SetText(form::Control control, const std::string& text) {
  const ControlSpec& spec = Spec(IdOf(control));
  SetControlText(spec.id, text);
  if (spec.kind == ControlKind::AutoSizedLabel) {
    SizeToCaption(Control(spec.id), Pixels(spec.left, dpi_), Pixels(spec.top, dpi_));
  }
}

void frmConexionBaseDeDatos::SetEnabled(form::Control control, bool enabled) {
  EnableWindow(Control(control), enabled);
}

void frmConexionBaseDeDatos::RepaintControl(form::Control control) {
  RedrawWindow(Control(control), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int frmConexionBaseDeDatos::ListIndex(form::Control list) {
  const auto index = static_cast<int>(SendMessageW(Control(list), CB_GETCURSEL, 0, 0));
  return index == CB_ERR ? -1 : index;
}

void frmConexionBaseDeDatos::SetListIndex(form::Control list, int index) {
  SendMessageW(Control(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int frmConexionBaseDeDatos::ListCount(form::Control list) {
  return static_cast<int>(SendMessageW(Control(list), CB_GETCOUNT, 0, 0));
}

std::string frmConexionBaseDeDatos::ListItem(form::Control list, int index) {
  return ItemText(Control(list), index);
}

// Appending to a combo box that has no sorting puts the item at the end and leaves the
// field's text as it is.
void frmConexionBaseDeDatos::AppendListItems(form::Control control,
                                             const std::vector<std::string>& names) {
  const HWND list = Control(control);
  std::vector<std::wstring> items;
  items.reserve(names.size());
  std::size_t characters = 0;
  for (const std::string& name : names) {
    items.push_back(Wide(name));
    characters += items.back().size() + 1;
  }
  // The list's memory taken once for all, instead of growing it for each item.
  SendMessageW(list, CB_INITSTORAGE, items.size(),
               static_cast<LPARAM>(characters * sizeof(wchar_t)));
  for (const std::wstring& item : items) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
}

// Posted, so that the dialog manager handles it after the running handler has returned, as
// it handles a Tab from the keyboard.
void frmConexionBaseDeDatos::SendTab() {
  const HWND focus = GetFocus();
  const HWND target = focus != nullptr ? focus : window_;
  PostMessageW(target, WM_KEYDOWN, VK_TAB, 1);
  PostMessageW(target, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
}

bool frmConexionBaseDeDatos::Busy() const {
  return windowBusy_ || applicationBusy_;
}

void frmConexionBaseDeDatos::SetPointer(Pointer pointer) {
  windowBusy_ = pointer == Pointer::Busy;
  UpdatePointer();
}

void frmConexionBaseDeDatos::SetApplicationPointer(Pointer pointer) {
  applicationBusy_ = pointer == Pointer::Busy;
  UpdatePointer();
}

// The pointer changes at once where it stands over the window, not only at the next move of
// the mouse: the blocking work that follows moves nothing.
void frmConexionBaseDeDatos::UpdatePointer() {
  POINT position{};
  if (window_ == nullptr || !GetCursorPos(&position)) return;
  const HWND under = WindowFromPoint(position);
  if (under != window_ && !IsChild(window_, under)) return;
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(position.x, position.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

void frmConexionBaseDeDatos::Repaint() {
  if (window_ == nullptr) return;
  RedrawWindow(window_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void frmConexionBaseDeDatos::ShowMessage(const std::string& text, MessageIcon icon,
                                         const std::string& title) {
  // A hidden window (an unattended start) owns no box: the box then stands on its own.
  const HWND owner = window_ != nullptr && IsWindowVisible(window_) ? window_ : nullptr;
  ShowMessageBox(owner, text, icon, title);
}

}  // namespace torvane::win32dialog
