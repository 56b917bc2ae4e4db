#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/HostTypes.h"
#include "dialog/DialogState.h"
#include "dialog/QtDialogServices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane::dialog {

class QtBackupHost;
class QtDatabaseDiscoveryHost;
class QtFolderChooserHost;
class QtLine;
class QtServerDiscoveryHost;
class QtStartupHost;

// The program's only window. Its controls carry the names of the control table as object
// names, so that tests and accessibility tools find them; the handlers route to the Qt-free
// start-up, backup and discovery code through the hosts below.
class frmConexionBaseDeDatos : public QWidget {
  Q_OBJECT
  Q_PROPERTY(quint8 NumeroDeInstalacion READ NumeroDeInstalacion WRITE SetNumeroDeInstalacion)

 public:
  explicit frmConexionBaseDeDatos(QtDialogServices services, QWidget* parent = nullptr);
  ~frmConexionBaseDeDatos() override;

  std::uint8_t NumeroDeInstalacion() const { return mbytNumeroDeInstalacion; }
  void SetNumeroDeInstalacion(std::uint8_t number) { mbytNumeroDeInstalacion = number; }
  const std::string& ClaveRegistro() const { return mstrClaveRegistro; }
  void SetClaveRegistro(const std::string& path) { mstrClaveRegistro = path; }
  bool EjecucionAutomatica() const { return mblnEjecucionAutomatica; }
  void SetEjecucionAutomatica(bool value) { mblnEjecucionAutomatica = value; }

  void Form_Load();
  // Shows what a start-up made without a window left, instead of running Form_Load again.
  void TakeOver(const DialogState& loaded);
  void cboProviders_Click();
  void cboServidor_Click();
  void cmdExaminar_Click();
  // True when the run ended without an error report.
  bool cmdAceptar_Click();
  void cmdCancelar_Click();

  // Set when start-up ended the program; the dialog is then never to be shown.
  bool ProgramEnded() const { return programEnded_; }
  int ExitStatus() const { return exitStatus_; }
  void EndProgram(int exitStatus);
  // Set once any backup run of this window has shown its error report: the program then never
  // ends with success, even after the operator closed the window.
  bool FailureReported() const { return failureReported_; }

  std::string ProviderText() const;
  // Selects the item equal to the text and raises its Click; raises a Failure and changes
  // nothing when no item equals it.
  void SetProviderText(const std::string& text);
  int ProviderSelectedIndex() const;
  std::string ServerText() const;
  void SetServerText(const std::string& text);
  int ServerItemCount() const;
  std::string ServerItem(int index) const;
  void AppendServerItem(const std::string& name);
  void SetServidorLabelEnabled(bool enabled);
  void SetServidorEnabled(bool enabled);
  std::string DatabaseText() const;
  void SetDatabaseText(const std::string& text);
  std::string DestinationText() const;
  void SetDestinationText(const std::string& text);
  std::string InstalacionCaption() const;
  void SetInstalacionCaption(const std::string& caption);
  void RepaintInstalacion();

  void SetWindowPointer(Pointer pointer);
  void SetApplicationPointer(Pointer pointer);
  void DoEvents();
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title);
  // Runs the work on a thread of its own while this thread handles only the window's own events
  // (painting, the desktop's liveness pings): the operator's input is dropped, and the window
  // cannot be closed, until the work has ended. Its failure is raised here.
  void RunKeepingWindowAlive(const std::function<void()>& work);
  // The backup run's line for a log, titled like its messages.
  void LogSuccess(const std::string& text);
  // Queues one Tab press, handled after the running handler has returned.
  void SendTab();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UseHighlightColour();
  void DescribeControls();
  void FitCaptions();
  void CreateControls();
  void Place(QWidget* control, int left, int top, int width, int height);
  void PlaceAutoSized(QLabel* label, int left, int top);
  void ConnectEvents();

  QtDialogServices services_;
  std::unique_ptr<QtStartupHost> startupHost_;
  std::unique_ptr<QtBackupHost> backupHost_;
  std::unique_ptr<QtServerDiscoveryHost> serverDiscoveryHost_;
  std::unique_ptr<QtDatabaseDiscoveryHost> databaseDiscoveryHost_;
  std::unique_ptr<QtFolderChooserHost> folderChooserHost_;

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
