#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/HostTypes.h"
#include "form/DialogServices.h"
#include "form/FormController.h"
#include "form/FormView.h"
#include "win32dialog/Win32Fonts.h"
#include "win32dialog/Win32Taskbar.h"

struct HWND__;
struct tagMSG;

namespace torvane::win32dialog {

// The program's only window as a window of the platform's own, run by its dialog manager
// (Tab, access keys, Esc): a face of the form, which shows what the form's controller tells it
// and calls the controller's handlers on its controls' notifications.
class frmConexionBaseDeDatos final : public form::FormView {
 public:
  // Creates the window hidden, with the content of the control table.
  explicit frmConexionBaseDeDatos(form::DialogServices services);
  frmConexionBaseDeDatos(const frmConexionBaseDeDatos&) = delete;
  frmConexionBaseDeDatos& operator=(const frmConexionBaseDeDatos&) = delete;
  ~frmConexionBaseDeDatos() override;

  // The form behind the window: its handlers, its variables, the hosts of the core.
  form::FormController& Controller() { return controller_; }

  // Shows the window where the platform places new windows (as the program's starter asked:
  // normal, minimised, ...), with the focus on the first control that takes it, and runs it
  // until it is closed; returns the program's exit status, which is never success once a
  // backup run of this window has shown its error report.
  int Run();

 private:
  // FormView
  std::string Text(form::Control control) override;
  void SetText(form::Control control, const std::string& text) override;
  void SetEnabled(form::Control control, bool enabled) override;
  void RepaintControl(form::Control control) override;
  int ListIndex(form::Control list) override;
  void SetListIndex(form::Control list, int index) override;
  int ListCount(form::Control list) override;
  std::string ListItem(form::Control list, int index) override;
  void AppendListItems(form::Control list, const std::vector<std::string>& items) override;
  void SetPointer(Pointer pointer) override;
  void SetApplicationPointer(Pointer pointer) override;
  void Repaint() override;
  void DoEvents() override;
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;
  std::optional<std::string> PickFolder(const std::string& title) override;
  void SendTab() override;
  void Close() override;
  // Hidden until Run: an unattended run that ends in Form_Load waits for no server answer.
  bool Seen() const override;
  // Runs the statement on a thread of its own while this thread handles the window's own
  // messages (painting, the figures of the backup's progress) and Cancelar (its button, Esc),
  // which stops the backup: other input is dropped, and the window cannot be closed, until the
  // statement has ended. Its failure is raised here.
  void RunStatement(const std::function<void()>& statement) override;
  void PostToWindow(std::function<void()> task) override;
  void ShowTaskbarProgress(std::optional<int> percent) override;

  static std::intptr_t __stdcall WindowProcedure(HWND__* window, unsigned message,
                                                 std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  void OnCommand(int id, int notification);
  void ShowPickedServer();
  void CreateControls();
  void Layout(unsigned dpi);
  void SizeToCaption(HWND__* label, int left, int top);
  void Paint();
  void UpdatePointer();
  bool Busy() const;
  // Input that reaches Cancelar while a statement runs.
  bool IsCancel(const tagMSG& message) const;
  // Hands one message to the dialog manager, or else to its window.
  void Dispatch(tagMSG& message);

  HWND__* Control(int id) const;
  HWND__* Control(form::Control control) const;
  std::string ControlText(int id) const;
  void SetControlText(int id, const std::string& text);

  HWND__* window_ = nullptr;
  HWND__* lastFocus_ = nullptr;
  unsigned dpi_ = 96;
  Win32Fonts fonts_;

  bool windowBusy_ = false;
  bool applicationBusy_ = false;
  bool statementRunning_ = false;
  Win32Taskbar taskbar_;
  form::FormController controller_;
};

}  // namespace torvane::win32dialog
