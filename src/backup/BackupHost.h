#pragma once

#include <string>

#include "common/HostTypes.h"

namespace torvane::backup {

// What the backup run needs of the dialog.
class BackupHost {
 public:
  virtual ~BackupHost() = default;

  virtual std::string ProviderText() = 0;     // cboProviders
  virtual std::string ServerText() = 0;       // cboServidor
  virtual std::string DatabaseText() = 0;     // txtBaseDeDatos
  virtual std::string DestinationText() = 0;  // txtDestino
  virtual std::string ClaveRegistro() = 0;    // mstrClaveRegistro
  virtual bool EjecucionAutomatica() = 0;     // mblnEjecucionAutomatica

  virtual void SetPointer(Pointer pointer) = 0;  // the window's own pointer
  virtual void Repaint() = 0;
  virtual void DoEvents() = 0;
  // A modal box with an OK button only; returns when the user has dismissed it.
  virtual void ShowMessage(const std::string& text, MessageIcon icon,
                           const std::string& title) = 0;
};

}  // namespace torvane::backup
