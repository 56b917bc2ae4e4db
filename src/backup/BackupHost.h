#pragma once

#include <functional>
#include <string>

#include "common/WindowHost.h"

namespace torvane::backup {

// What the backup run needs of the dialog.
class BackupHost : public WindowHost {
 public:
  virtual std::string ProviderText() = 0;     // cboProviders
  virtual std::string ServerText() = 0;       // cboServidor
  virtual std::string DatabaseText() = 0;     // txtBaseDeDatos
  virtual std::string DestinationText() = 0;  // txtDestino
  virtual std::string ClaveRegistro() = 0;    // mstrClaveRegistro
  virtual bool EjecucionAutomatica() = 0;     // mblnEjecucionAutomatica
  // An unattended run shows no success message; it hands the host this line instead (naming
  // the file the server wrote), which a host may keep in a log. Nothing is shown.
  virtual void LogSuccess(const std::string& text) { (void)text; }
  // Runs the backup statement, which returns when the server has written the file (up to the
  // command time-out of 2000 s), and passes its failure on. A window keeps repainting and
  // answering the desktop meanwhile, and takes no input; a host without one just runs it.
  virtual void RunStatement(const std::function<void()>& statement) { statement(); }
  // How far the server has come with the backup, 0 to 100, while RunStatement runs it: called
  // on another thread than the run's, at most about once a second and only with a higher
  // figure than before. A host shows it, or keeps it in a log, without blocking.
  virtual void ShowProgress(int percent) { (void)percent; }
  // The backup statement has ended, successfully or not, and no ShowProgress call is under way
  // or to come; called on the run's thread.
  virtual void EndProgress() {}
};

}  // namespace torvane::backup
