#pragma once

#include <cstdint>
#include <string>

#include "common/HostTypes.h"

namespace torvane::startup {

// What start-up needs of the dialog.
class StartupHost {
 public:
  virtual ~StartupHost() = default;

  virtual void SetNumeroDeInstalacion(std::uint8_t number) = 0;
  virtual void SetClaveRegistro(const std::string& path) = 0;
  virtual void SetEjecucionAutomatica(bool value) = 0;

  virtual std::string InstalacionCaption() = 0;  // lblInstalacion
  virtual void SetInstalacionCaption(const std::string& caption) = 0;
  virtual void RepaintInstalacion() = 0;

  virtual void SetApplicationPointer(Pointer pointer) = 0;
  virtual void DoEvents() = 0;

  // Selects the provider entry equal to the text, with the effects of a selection by the
  // operator; raises a Failure when no entry equals it.
  virtual void ApplyProvider(const std::string& description) = 0;

  virtual void SetServerText(const std::string& text) = 0;  // not a selection
  virtual void SetDestinationText(const std::string& text) = 0;
  virtual void SetDatabaseText(const std::string& text) = 0;
  virtual std::string ServerText() = 0;
  virtual std::string DestinationText() = 0;
  virtual std::string DatabaseText() = 0;

  // cmdAceptar_Click; true when the run ended without an error report.
  virtual bool RunBackup() = 0;
  // Ends the program with the given exit status: no further window event or handler runs and
  // the dialog is never shown. Start-up returns at once after calling it, so a host may
  // either leave the process here or return and let the program's main end it.
  virtual void EndProgram(int exitStatus) = 0;
};

}  // namespace torvane::startup
