/*
 * Declares the adapter through which start-up fills in the window, reads its fields back, runs the
 * backup and ends the program. It implements the start-up interface directly rather than through
 * QtWindowHost.
 */
#pragma once

#include "startup/StartupHost.h"

namespace torvane::dialog {

// The class holds only a reference, so the declaration is enough here; the source file includes
// the full form.
class frmConexionBaseDeDatos;

// The window as start-up sees it.
class QtStartupHost : public startup::StartupHost {
 public:
  explicit QtStartupHost(frmConexionBaseDeDatos& form) : form_(form) {}

  void SetNumeroDeInstalacion(std::uint8_t number) override;
  void SetClaveRegistro(const std::string& path) override;
  void SetEjecucionAutomatica(bool value) override;
  std::string InstalacionCaption() override;
  void SetInstalacionCaption(const std::string& caption) override;
  void RepaintInstalacion() override;
  void SetApplicationPointer(Pointer pointer) override;
  void DoEvents() override;
  void ApplyProvider(const std::string& description) override;
  void SetServerText(const std::string& text) override;
  void SetDestinationText(const std::string& text) override;
  void SetDatabaseText(const std::string& text) override;
  std::string ServerText() override;
  std::string DestinationText() override;
  std::string DatabaseText() override;
  bool RunBackup() override;
  void EndProgram(int exitStatus) override;

 private:
  // Not owned; the form must outlive this host.
  frmConexionBaseDeDatos& form_;
};

}  // namespace torvane::dialog
