#pragma once

#include <string>
#include <vector>

#include "backup/BackupHost.h"
#include "support/RecordingWindowHost.h"
#include "support/ScriptedField.h"

namespace torvane::support {

// The backup run's host: scripted fields, the two values start-up sets, and every call
// logged in order, field reads included ("ProviderText", "ServerText", "DatabaseText",
// "DestinationText", "ClaveRegistro", "EjecucionAutomatica").
class RecordingBackupHost : public RecordingWindowHost<backup::BackupHost> {
 public:
  ScriptedField provider;
  ScriptedField server;
  ScriptedField database;
  ScriptedField destination;
  std::string claveRegistro = "Software\\Torvane2000_001";
  bool ejecucionAutomatica = false;

  std::string ProviderText() override;
  std::string ServerText() override;
  std::string DatabaseText() override;
  std::string DestinationText() override;
  std::string ClaveRegistro() override;
  bool EjecucionAutomatica() override;
  void LogSuccess(const std::string& text) override;

  std::vector<std::string> logged;
};

}  // namespace torvane::support
