#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/BackupHost.h"
#include "backup/BackupRun.h"
#include "discovery/BrowseFolderModule.h"
#include "discovery/DatabaseDiscovery.h"
#include "discovery/ServerDiscovery.h"
#include "form/DialogServices.h"
#include "form/DialogState.h"
#include "form/FormView.h"
#include "startup/StartupHost.h"

namespace torvane::form {

// The form frmConexionBaseDeDatos apart from its face: its variables, its event handlers, and
// every host that the core's routines (start-up, backup run, server and database discovery,
// folder chooser) call back. Each face (the Qt window, the Win32 window, the start without a
// window) is a FormView that calls the handlers on its events; a feature of the form is
// written here once. The core's routines and tests reach it through the host interfaces.
class FormController final : public startup::StartupHost,
                             public backup::BackupHost,
                             public discovery::ServerDiscoveryHost,
                             public discovery::DatabaseDiscoveryHost,
                             public discovery::FolderChooserHost {
 public:
  // The view outlives the controller; nothing of it is used before Form_Load or a handler.
  FormController(FormView& view, DialogServices services);
  FormController(const FormController&) = delete;
  FormController& operator=(const FormController&) = delete;

  // The load handler: the installation's key and heading, the stored values in the fields
  // and, on the unattended word with complete values, the backup run and the program's end.
  void Form_Load();
  // Shows what a start-up on another face left, instead of running Form_Load again.
  void TakeOver(const DialogState& loaded);
  // What this form holds, for another face to take over, with the answers of the server
  // discovery that an unseen face kept waiting collected first.
  DialogState State();
  // Collects those answers into the server list: a face that is shown only after Form_Load
  // calls it before it appears.
  void CollectServers();

  // The handlers of the controls' events; no failure leaves them.
  void cboProviders_Click();
  void cboServidor_Click();
  void cmdExaminar_Click();
  bool cmdAceptar_Click();  // true when the run ended without an error report
  void cmdCancelar_Click();

  std::uint8_t NumeroDeInstalacion() const { return mbytNumeroDeInstalacion; }
  // Set when start-up ended the program; the form is then never to be shown.
  bool ProgramEnded() const { return programEnded_; }
  int ExitStatus() const { return exitStatus_; }
  // Set once a backup run of this form has shown its error report: the program then never
  // ends with success, even after the operator closed the window.
  bool FailureReported() const { return failureReported_; }

 private:
  // StartupHost
  void SetNumeroDeInstalacion(std::uint8_t number) override { mbytNumeroDeInstalacion = number; }
  void SetClaveRegistro(const std::string& path) override { mstrClaveRegistro = path; }
  void SetEjecucionAutomatica(bool value) override { mblnEjecucionAutomatica = value; }
  std::string InstalacionCaption() override { return view_.Text(Control::lblInstalacion); }
  void SetInstalacionCaption(const std::string& caption) override {
    view_.SetText(Control::lblInstalacion, caption);
  }
  void RepaintInstalacion() override { view_.RepaintControl(Control::lblInstalacion); }
  void SetApplicationPointer(Pointer pointer) override { view_.SetApplicationPointer(pointer); }
  // Selects the entry equal to the text and raises its Click; raises a Failure and changes
  // nothing when no entry equals it.
  void ApplyProvider(const std::string& description) override;
  void SetServerText(const std::string& text) override {
    view_.SetText(Control::cboServidor, text);
  }
  void SetDestinationText(const std::string& text) override {
    view_.SetText(Control::txtDestino, text);
  }
  void SetDatabaseText(const std::string& text) override {
    view_.SetText(Control::txtBaseDeDatos, text);
  }
  std::string ServerText() override { return view_.Text(Control::cboServidor); }
  std::string DestinationText() override { return view_.Text(Control::txtDestino); }
  std::string DatabaseText() override { return view_.Text(Control::txtBaseDeDatos); }
  bool RunBackup() override { return cmdAceptar_Click(); }
  void EndProgram(int exitStatus) override;

  // BackupHost and DatabaseDiscoveryHost
  std::string ProviderText() override;
  std::string ClaveRegistro() override { return mstrClaveRegistro; }
  bool EjecucionAutomatica() override { return mblnEjecucionAutomatica; }
  void LogSuccess(const std::string& text) override { view_.LogSuccess(text); }
  void RunStatement(const std::function<void()>& statement) override {
    view_.RunStatement(statement);
  }
  // On the poll's thread: the figure goes to lblMensaje and the taskbar through the window's
  // thread, and a line at each new tenth to the view's log.
  void ShowProgress(int percent) override;
  // "..." again, and no figure on the taskbar.
  void EndProgress() override;

  // ServerDiscoveryHost
  int ProviderSelectedIndex() override { return view_.ListIndex(Control::cboProviders); }
  void SetServidorLabelEnabled(bool enabled) override;
  void SetServidorEnabled(bool enabled) override;
  int ServerItemCount() override { return view_.ListCount(Control::cboServidor); }
  std::string ServerItem(int index) override { return view_.ListItem(Control::cboServidor, index); }
  void AppendServerItems(const std::vector<std::string>& names) override {
    view_.AppendListItems(Control::cboServidor, names);
  }
  void ReceiveServers(discovery::PendingServerList servers) override;

  // FolderChooserHost
  void SendTab() override { view_.SendTab(); }

  // WindowHost, shared by the hosts above
  void SetPointer(Pointer pointer) override { view_.SetPointer(pointer); }
  void Repaint() override { view_.Repaint(); }
  void DoEvents() override { view_.DoEvents(); }
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override {
    view_.ShowMessage(text, icon, title);
  }

  FormView& view_;
  DialogServices services_;

  std::uint8_t mbytNumeroDeInstalacion = 0;
  std::string mstrClaveRegistro;
  bool mblnEjecucionAutomatica = false;

  bool programEnded_ = false;
  int exitStatus_ = 0;
  bool failureReported_ = false;
  // The backup that cmdAceptar_Click runs, which Cancelar stops while it runs.
  backup::BackupRun* running_ = nullptr;
  // Counts the backups whose progress ended, so that a figure still queued for the window's
  // thread when its backup ended is not shown after the end.
  std::atomic<int> progressEnded_ = 0;
  std::atomic<bool> progressShown_ = false;
  // Only the poll's thread touches it while a backup runs.
  int loggedTenths_ = 0;
  // What State() hands over of the controls the view is only told about.
  bool servidorLabelEnabled_ = true;
  bool servidorEnabled_ = true;
  // The enumeration whose answers an unseen face has not collected yet.
  std::optional<discovery::PendingServerList> pendingServers_;
};

}  // namespace torvane::form
