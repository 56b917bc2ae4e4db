/*
 * Lets the backup run work against an interface instead of the window itself. The pointer,
 * repaint, event and message calls come from QtWindowHost, and those declared here add the
 * backup's own.
 */
#pragma once

#include "backup/BackupHost.h"
#include "dialog/QtWindowHost.h"

namespace torvane::dialog {

// The window as the backup run sees it.
class QtBackupHost : public QtWindowHost<backup::BackupHost> {
 public:
  using QtWindowHost::QtWindowHost;

  std::string ProviderText() override;
  std::string ServerText() override;
  std::string DatabaseText() override;
  std::string DestinationText() override;
  std::string ClaveRegistro() override;
  bool EjecucionAutomatica() override;
  void LogSuccess(const std::string& text) override;
  void RunStatement(const std::function<void()>& statement) override;
};

}  // namespace torvane::dialog
