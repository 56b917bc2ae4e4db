#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/HostTypes.h"
#include "dialog/QtDialogServices.h"
#include "form/FormController.h"
#include "form/FormView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane::dialog {

class QtLine;
class QtServerList;

// The program's only window, a face of the form: it shows what the form's controller tells it
// and calls the controller's handlers on its events. Its controls carry the names of the
// control table as object names, so that tests and accessibility tools find them.
class frmConexionBaseDeDatos : public QWidget, public form::FormView {
  Q_OBJECT

 public:
  explicit frmConexionBaseDeDatos(QtDialogServices services, QWidget* parent = nullptr);
  ~frmConexionBaseDeDatos() override;

  // The form behind the window: its handlers, its variables, the hosts of the core.
  form::FormController& Controller() { return controller_; }

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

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
  void Repaint() override { repaint(); }
  void DoEvents() override;
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;
  // The services' folder dialog, or else the toolkit's own, modal to the window.
  std::optional<std::string> PickFolder(const std::string& title) override;
  // Queues one Tab press, handled after the running handler has returned.
  void SendTab() override;
  void Close() override { close(); }
  // The backup run's line for a log, titled like its messages.
  void LogSuccess(const std::string& text) override;
  // Runs the statement on a thread of its own while this thread handles only the window's own
  // events (painting, the desktop's liveness pings) and Cancelar (its button, Esc), which
  // stops the backup: other input is dropped, and the window cannot be closed, until the
  // statement has ended. Its failure is raised here.
  void RunStatement(const std::function<void()>& statement) override;
  void PostToWindow(std::function<void()> task) override;

  QWidget* Widget(form::Control control) const;
  QComboBox* List(form::Control list) const;
  // The labels that take the size of their caption.
  std::array<QLabel*, 4> AutoSizedLabels() const;
  void UseHighlightColour();
  void DescribeControls();
  void FitCaptions();
  void CreateControls();
  void Place(QWidget* control, int left, int top, int width, int height);
  void PlaceAutoSized(QLabel* label, int left, int top);
  void ConnectEvents();

  QtMessageBox messages_;
  discovery::FolderPicker* folderPicker_;
  std::string applicationName_;
  form::FormController controller_;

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
