#pragma once

#include <functional>
#include <optional>
#include <string>

#include "backup/BackupHost.h"
#include "discovery/ServerDiscovery.h"
#include "form/DialogServices.h"
#include "form/DialogState.h"
#include "startup/StartupHost.h"

namespace torvane::app {

// The dialog without a window: its fields and flags in memory, for a start-up that may end
// without anything to show. Pointers, repaints and event processing have nothing to act on;
// messages go to the given output. Start-up and the handlers reach it through the host
// interfaces only, as they reach the windows.
class HeadlessForm final : public startup::StartupHost,
                           public backup::BackupHost,
                           public discovery::ServerDiscoveryHost {
 public:
  using MessageOutput =
      std::function<void(const std::string& text, MessageIcon icon, const std::string& title)>;

  HeadlessForm(const form::DialogServices& services, MessageOutput messages);

  void Form_Load();
  bool ProgramEnded() const { return programEnded_; }
  int ExitStatus() const { return exitStatus_; }
  // What a window shown now takes over, with the answers of server discovery collected: a run
  // that ends without showing anything never waits for them.
  const form::DialogState& State();

 private:
  // StartupHost
  void SetNumeroDeInstalacion(std::uint8_t number) override;
  void SetClaveRegistro(const std::string& path) override;
  void SetEjecucionAutomatica(bool value) override;
  std::string InstalacionCaption() override;
  void SetInstalacionCaption(const std::string& caption) override;
  void RepaintInstalacion() override {}
  void SetApplicationPointer(Pointer) override {}
  void ApplyProvider(const std::string& description) override;
  void SetServerText(const std::string& text) override;
  void SetDestinationText(const std::string& text) override;
  void SetDatabaseText(const std::string& text) override;
  std::string ServerText() override;
  std::string DestinationText() override;
  std::string DatabaseText() override;
  bool RunBackup() override;
  void EndProgram(int exitStatus) override;

  // BackupHost and ServerDiscoveryHost
  void SetPointer(Pointer) override {}
  void Repaint() override {}
  void DoEvents() override {}
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;
  std::string ProviderText() override;
  std::string ClaveRegistro() override;
  bool EjecucionAutomatica() override;
  void LogSuccess(const std::string& text) override;
  int ProviderSelectedIndex() override;
  void SetServidorLabelEnabled(bool enabled) override;
  void SetServidorEnabled(bool enabled) override;
  int ServerItemCount() override;
  std::string ServerItem(int index) override;
  void AppendServerItems(const std::vector<std::string>& names) override;
  void ReceiveServers(discovery::PendingServerList servers) override;

  const form::DialogServices& services_;
  MessageOutput messages_;
  form::DialogState state_;
  std::optional<discovery::PendingServerList> pendingServers_;
  bool programEnded_ = false;
  int exitStatus_ = 0;
};

}  // namespace torvane::app
