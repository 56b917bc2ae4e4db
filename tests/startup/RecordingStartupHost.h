#pragma once

#include <optional>
#include <string>
#include <vector>

#include "startup/StartupHost.h"

namespace torvane::startup {

// A dialog for start-up to drive: fields with their design-time contents, a provider list
// of the two real items, and a log of every call in order.
class RecordingStartupHost : public StartupHost {
 public:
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

  std::vector<std::string> calls;
  std::uint8_t numero = 0;
  std::string clave;
  std::optional<bool> automatica;
  std::string caption = "Torvane 2000";
  std::string provider;
  std::string server;
  std::string destination;
  std::string database = "Torvane2k";
  bool backupSucceeds = true;
  std::optional<int> exitStatus;
};

}  // namespace torvane::startup
