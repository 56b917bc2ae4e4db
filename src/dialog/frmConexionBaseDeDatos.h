#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backup/BackupHost.h"
#include "common/HostTypes.h"
#include "dialog/QtDialogServices.h"
#include "discovery/BrowseFolderModule.h"
#include "discovery/DatabaseDiscovery.h"
#include "discovery/ServerDiscovery.h"
#include "form/DialogState.h"
#include "startup/StartupHost.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane::dialog {

class QtLine;
class QtServerList;

// The program's only window. Its controls carry the names of the control table as object
// names, so that tests and accessibility tools find them. The window is every host that the
// Qt-free start-up, backup and discovery handlers need: they, and tests, reach its fields and
// its host operations through these interfaces only.
class frmConexionBaseDeDatos : public QWidget,
                               public startup::StartupHost,
                               public backup::BackupHost,
                               public discovery::ServerDiscoveryHost,
                               public discovery::DatabaseDiscoveryHost,
                               public discovery::FolderChooserHost {
  Q_OBJECT
  Q_PROPERTY(quint8 NumeroDeInstalacion READ NumeroDeInstalacion WRITE SetNumeroDeInstalacion)

 public:
  explicit frmConexionBaseDeDatos(QtDialogServices services, QWidget* parent = nullptr);
  ~frmConexionBaseDeDatos() override;

  void Form_Load();
  // Shows what a start-up made without a window left, instead of running Form_Load again.
  void TakeOver(const form::DialogState& loaded);

  // Set when start-up ended the program; the dialog is then never to be shown.
  bool ProgramEnded() const { return programEnded_; }
  int ExitStatus() const { return exitStatus_; }
  // Set once any backup run of this window has shown its error report: the program then never
  // ends with success, even after the operator closed the window.
  bool FailureReported() const { return failureReported_; }

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void cboProviders_Click();
  void cboServidor_Click();
  void cmdExaminar_Click();
  // True when the run ended without an error report.
  bool cmdAceptar_Click();
  void cmdCancelar_Click();

  std::uint8_t NumeroDeInstalacion() const { return mbytNumeroDeInstalacion; }

  // StartupHost
  void SetNumeroDeInstalacion(std::uint8_t number) override { mbytNumeroDeInstalacion = number; }
  void SetClaveRegistro(const std::string& path) override { mstrClaveRegistro = path; }
  void SetEjecucionAutomatica(bool value) override { mblnEjecucionAutomatica = value; }
  std::string InstalacionCaption() override;
  void SetInstalacionCaption(const std::string& caption) override;
  void RepaintInstalacion() override;
  void SetApplicationPointer(Pointer pointer) override;
  // Selects the item equal to the text and raises its Click; raises a Failure and changes
  // nothing when no item equals it.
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
  // The backup run's line for a log, titled like its messages.
  void LogSuccess(const std::string& text) override;
  // Runs the statement on a thread of its own while this thread handles only the window's own
  // events (painting, the desktop's liveness pings): the operator's input is dropped, and the
  // window cannot be closed, until the statement has ended. Its failure is raised here.
  void RunStatement(const std::function<void()>& statement) override;

  // ServerDiscoveryHost
  int ProviderSelectedIndex() override;
  void SetServidorLabelEnabled(bool enabled) override;
  void SetServidorEnabled(bool enabled) override;
  int ServerItemCount() override;
  std::string ServerItem(int index) override;
  void AppendServerItems(const std::vector<std::string>& names) override;

  // FolderChooserHost: queues one Tab press, handled after the running handler has returned.
  void SendTab() override;

  // WindowHost, shared by the hosts above
  void SetPointer(Pointer pointer) override;
  void Repaint() override { repaint(); }
  void DoEvents() override;
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;

  void UseHighlightColour();
  void DescribeControls();
  void FitCaptions();
  void CreateControls();
  void Place(QWidget* control, int left, int top, int width, int height);
  void PlaceAutoSized(QLabel* label, int left, int top);
  void ConnectEvents();

  QtDialogServices services_;

  std::uint8_t mbytNumeroDeInstalacion = 0;
  std::string mstrClaveRegistro;
  bool mblnEjecucionAutomatica = false;

  bool programEnded_ = false;
  int exitStatus_ = 0;
  bool failureReported_ = false;
  bool applicationPointerSet_ = false;
  // The controls with a pointer of their own (the text boxes' I-beam), each with that pointer,
  // while the window shows the hourglass over them.
  std::vector<std::pair<QPointer<QWidget>, QCursor>> ownPointers_;
  bool windowPointerBusy_ = false;

  QLabel* lblInstalacion = nullptr;
  QLabel* Label3 = nullptr;
  QtLine* Line1 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cboProviders = nullptr;
  QLabel* lblServidor = nullptr;
  QComboBox* cboServidor = nullptr;
  QtServerList* serverList_ = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* txtBaseDeDatos = nullptr;
  QLabel* lblUsuario = nullptr;
  QLineEdit* txtDestino = nullptr;
  QPushButton* cmdExaminar = nullptr;
  QPushButton* cmdAceptar = nullptr;
  QPushButton* cmdCancelar = nullptr;
  QLabel* lblMensaje = nullptr;
};

}  // namespace torvane::dialog
