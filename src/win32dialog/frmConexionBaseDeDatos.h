#pragma once

#include <cstdint>
#include <string>

#include "backup/BackupHost.h"
#include "common/HostTypes.h"
#include "discovery/BrowseFolderModule.h"
#include "discovery/DatabaseDiscovery.h"
#include "discovery/ServerDiscovery.h"
#include "form/DialogServices.h"
#include "startup/StartupHost.h"
#include "win32dialog/Win32Fonts.h"

struct HWND__;
struct tagMSG;

namespace torvane::win32dialog {

// The program's only window as a window of the platform's own, run by its dialog manager
// (Tab, access keys, Esc). The window is every host that the Qt-free handlers need: they,
// and tests, reach its fields and its host operations through these interfaces only.
class frmConexionBaseDeDatos final : public startup::StartupHost,
                                     public backup::BackupHost,
                                     public discovery::ServerDiscoveryHost,
                                     public discovery::DatabaseDiscoveryHost,
                                     public discovery::FolderChooserHost {
 public:
  // Creates the window hidden, with the content of the control table.
  explicit frmConexionBaseDeDatos(form::DialogServices services);
  frmConexionBaseDeDatos(const frmConexionBaseDeDatos&) = delete;
  frmConexionBaseDeDatos& operator=(const frmConexionBaseDeDatos&) = delete;
  ~frmConexionBaseDeDatos() override;

  void Form_Load();

  // Set when start-up ended the program; the window is then never to be shown.
  bool ProgramEnded() const { return programEnded_; }
  int ExitStatus() const { return exitStatus_; }

  // Shows the window where the platform places new windows (as the program's starter asked:
  // normal, minimised, ...), with the focus on the first control that takes it, and runs it
  // until it is closed; returns the program's exit status, which is never success once a
  // backup run of this window has shown its error report.
  int Run();

 private:
  void cboProviders_Click();
  void cboServidor_Click();
  void cmdExaminar_Click();
  // True when the run ended without an error report.
  bool cmdAceptar_Click();
  void cmdCancelar_Click();

  // StartupHost
  void SetNumeroDeInstalacion(std::uint8_t number) override { mbytNumeroDeInstalacion = number; }
  void SetClaveRegistro(const std::string& path) override { mstrClaveRegistro = path; }
  void SetEjecucionAutomatica(bool value) override { mblnEjecucionAutomatica = value; }
  std::string InstalacionCaption() override;
  void SetInstalacionCaption(const std::string& caption) override;
  void RepaintInstalacion() override;
  void SetApplicationPointer(Pointer pointer) override;
  void ApplyProvider(const std::string& description) override;
  void SetServerText(const std::string& text) override;
  void SetDestinationText(const std::string& text) override;
  void SetDatabaseText(const std::string& text) override;
  std::string ServerText() override;
  std::string DestinationText() override;
  std::string DatabaseText() override;
  bool RunBackup() override { return cmdAceptar_Click(); }
  void EndProgram(int exitStatus) override;

  // BackupHost and DatabaseDiscoveryHost
  std::string ProviderText() override;
  std::string ClaveRegistro() override { return mstrClaveRegistro; }
  bool EjecucionAutomatica() override { return mblnEjecucionAutomatica; }

  // ServerDiscoveryHost
  int ProviderSelectedIndex() override;
  void SetServidorLabelEnabled(bool enabled) override;
  void SetServidorEnabled(bool enabled) override;
  int ServerItemCount() override;
  std::string ServerItem(int index) override;
  void AppendServerItems(const std::vector<std::string>& names) override;

  // FolderChooserHost
  void SendTab() override;

  // WindowHost, shared by the hosts above
  void SetPointer(Pointer pointer) override;
  void Repaint() override;
  void DoEvents() override;
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;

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
  // Hands one message to the dialog manager, or else to its window.
  void Dispatch(tagMSG& message);

  HWND__* Control(int id) const;
  std::string ControlText(int id) const;
  void SetControlText(int id, const std::string& text);

  form::DialogServices services_;
  HWND__* window_ = nullptr;
  HWND__* lastFocus_ = nullptr;
  unsigned dpi_ = 96;
  Win32Fonts fonts_;

  std::uint8_t mbytNumeroDeInstalacion = 0;
  std::string mstrClaveRegistro;
  bool mblnEjecucionAutomatica = false;

  bool programEnded_ = false;
  bool failureReported_ = false;
  int exitStatus_ = 0;
  bool windowBusy_ = false;
  bool applicationBusy_ = false;
};

}  // namespace torvane::win32dialog
