#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/HostTypes.h"
#include "discovery/BrowseFolderModule.h"

namespace torvane::form {

// One face of the form: a window, or memory for a start without one. It only shows and reads
// its controls; every decision is the controller's. Setting a value here raises no event.
class FormView : public discovery::FolderPicker {
 public:
  // lblInstalacion
  virtual std::string InstalacionCaption() = 0;
  virtual void SetInstalacionCaption(const std::string& caption) = 0;
  virtual void RepaintInstalacion() = 0;

  // cboProviders: the selected entry's position in kProviderEntries, -1 while none is.
  virtual int ProviderIndex() = 0;
  virtual void SetProviderIndex(int index) = 0;

  // lblServidor and cboServidor. The text is the field's; setting it selects no item.
  virtual void SetServidorLabelEnabled(bool enabled) = 0;
  virtual void SetServidorEnabled(bool enabled) = 0;
  virtual std::string ServerText() = 0;
  virtual void SetServerText(const std::string& text) = 0;
  virtual int ServerItemCount() = 0;
  virtual std::string ServerItem(int index) = 0;  // 0-based
  // Appends the names at the end of the list, in their order, in one go; the field keeps its
  // text.
  virtual void AppendServerItems(const std::vector<std::string>& names) = 0;

  // txtBaseDeDatos, txtDestino
  virtual std::string DatabaseText() = 0;
  virtual void SetDatabaseText(const std::string& text) = 0;
  virtual std::string DestinationText() = 0;
  virtual void SetDestinationText(const std::string& text) = 0;

  // The window's own pointer, and the one over the whole application.
  virtual void SetPointer(Pointer pointer) = 0;
  virtual void SetApplicationPointer(Pointer pointer) = 0;
  virtual void Repaint() = 0;   // paints the window at once
  virtual void DoEvents() = 0;  // handles the queued events, then returns
  // A modal box with an OK button only; returns when the user has dismissed it.
  virtual void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) = 0;
  // PickFolder (of FolderPicker): the system's folder dialog, modal to the window.
  // Queues one Tab key press, handled after the running handler has returned.
  virtual void SendTab() = 0;
  // Closes the window, as its close button does.
  virtual void Close() = 0;

  // The unattended run's success line, which a view may keep in a log; nothing is shown.
  virtual void LogSuccess(const std::string& text) { (void)text; }
  // Runs the backup statement and passes its failure on. A window keeps repainting and
  // answering the desktop meanwhile, and takes no input; a view without one just runs it.
  virtual void RunStatement(const std::function<void()>& statement) { statement(); }
};

}  // namespace torvane::form
