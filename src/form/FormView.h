#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/HostTypes.h"
#include "discovery/BrowseFolderModule.h"

namespace torvane::form {

// The controls whose content the form reads or sets, by their names on the form.
enum class Control {
  lblInstalacion,
  cboProviders,
  lblServidor,
  cboServidor,
  txtBaseDeDatos,
  txtDestino,
  lblMensaje
};

// One face of the form: a window, or memory for a start without one. It only shows and reads
// its controls; every decision is the controller's. Nothing set here raises an event.
class FormView : public discovery::FolderPicker {
 public:
  // A label's caption (a label that sizes itself takes the caption's size), a text box's text,
  // a combo box's field; setting a combo box's field selects no item.
  virtual std::string Text(Control control) = 0;
  virtual void SetText(Control control, const std::string& text) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual void RepaintControl(Control control) = 0;  // paints it at once

  // A list's selected item (-1 while none is), its items (0-based); appending puts the items
  // at the end in their order, in one go, and leaves the field's text as it is.
  virtual int ListIndex(Control list) = 0;
  virtual void SetListIndex(Control list, int index) = 0;
  virtual int ListCount(Control list) = 0;
  virtual std::string ListItem(Control list, int index) = 0;
  virtual void AppendListItems(Control list, const std::vector<std::string>& items) = 0;

  // The window's own pointer, and the one over the whole application.
  virtual void SetPointer(Pointer pointer) = 0;
  virtual void SetApplicationPointer(Pointer pointer) = 0;
  virtual void Repaint() = 0;   // paints the window at once
  virtual void DoEvents() = 0;  // handles the queued events, then returns
  // A modal box with an OK button only; returns when the user has dismissed it.
  virtual void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) = 0;
  // PickFolder, of FolderPicker: the system's folder dialog, modal to the window.
  // Queues one Tab key press, handled after the running handler has returned.
  virtual void SendTab() = 0;
  virtual void Close() = 0;  // as the window's close button does

  // False for a face that nobody sees (the start without a window, which may end without
  // showing anything): server discovery's answers then wait, uncollected, until the form's
  // state is taken over by a face that is seen.
  virtual bool Seen() const { return true; }
  // The unattended run's success line, which a view may keep in a log; nothing is shown.
  virtual void LogSuccess(const std::string& text) { (void)text; }
  // Runs the backup statement and passes its failure on. A window keeps repainting and
  // answering the desktop meanwhile, and takes no input; a view without one just runs it.
  virtual void RunStatement(const std::function<void()>& statement) { statement(); }

  // The one operation another thread may call: queues the task for the window's thread, to
  // run once the events queued before it are handled (while RunStatement runs, too). A view
  // without a window has nothing to show and drops it.
  virtual void PostToWindow(std::function<void()> task) { (void)task; }
  // How far the backup has come (0 to 100; std::nullopt: no backup runs), for what the
  // platform shows beside the window: the taskbar button on Windows.
  virtual void ShowTaskbarProgress(std::optional<int> percent) { (void)percent; }
  // A line of an unattended run's progress, which a view may keep in a log; nothing is shown.
  virtual void LogProgress(const std::string& text) { (void)text; }
};

}  // namespace torvane::form
