#include "form/FormController.h"

#include <utility>

#include "backup/BackupMessages.h"
#include "form/DialogTexts.h"
#include "startup/FormLoad.h"

namespace torvane::form {

FormController::FormController(FormView& view, DialogServices services)
    : view_(view), services_(std::move(services)) {}

void FormController::Form_Load() {
  startup::LoadForm(*this,
                    startup::StartupServices{services_.registro, services_.userSettings,
                                             services_.applicationName, services_.argumentText});
}

void FormController::TakeOver(const DialogState& loaded) {
  mbytNumeroDeInstalacion = loaded.numeroDeInstalacion;
  mstrClaveRegistro = loaded.claveRegistro;
  mblnEjecucionAutomatica = loaded.ejecucionAutomatica;
  SetInstalacionCaption(loaded.instalacionCaption);
  // The selection's effects already took place in the start-up that left this state.
  view_.SetListIndex(Control::cboProviders, loaded.providerIndex);
  SetServidorLabelEnabled(loaded.servidorLabelEnabled);
  SetServidorEnabled(loaded.servidorEnabled);
  AppendServerItems(loaded.serverItems);
  SetServerText(loaded.serverText);
  SetDatabaseText(loaded.databaseText);
  SetDestinationText(loaded.destinationText);
}

DialogState FormController::State() {
  CollectServers();
  DialogState state;
  state.numeroDeInstalacion = mbytNumeroDeInstalacion;
  state.claveRegistro = mstrClaveRegistro;
  state.ejecucionAutomatica = mblnEjecucionAutomatica;
  state.instalacionCaption = InstalacionCaption();
  state.providerIndex = ProviderSelectedIndex();
  state.servidorLabelEnabled = servidorLabelEnabled_;
  state.servidorEnabled = servidorEnabled_;
  for (int i = 0; i < ServerItemCount(); ++i) state.serverItems.push_back(ServerItem(i));
  state.serverText = ServerText();
  state.databaseText = DatabaseText();
  state.destinationText = DestinationText();
  return state;
}

void FormController::cboProviders_Click() {
  discovery::ListServers(*this, services_.applications);
}

void FormController::cboServidor_Click() {
  discovery::FindApplicationDatabase(*this, services_.connections, services_.logins,
                                     services_.applicationTitle);
}

void FormController::cmdExaminar_Click() {
  discovery::ChooseDestinationFolder(*this, view_);
}

bool FormController::cmdAceptar_Click() {
  backup::BackupRun run(*this, services_.registro, services_.userSettings, services_.connections,
                        services_.clock, services_.logins, services_.applicationName);
  // A run started again from the events that this one processes is the one Cancelar stops
  // until it returns.
  backup::BackupRun* const outer = std::exchange(running_, &run);
  const bool succeeded = run.Run();
  running_ = outer;
  if (!succeeded) failureReported_ = true;
  return succeeded;
}

// While a backup runs, the window takes only this click (and Esc): it stops the backup
// instead of closing the window.
void FormController::cmdCancelar_Click() {
  if (running_ != nullptr) {
    running_->Cancel();
    return;
  }
  view_.Close();
}

void FormController::ApplyProvider(const std::string& description) {
  view_.SetListIndex(Control::cboProviders, ProviderEntryIndex(description));
  cboProviders_Click();
}

void FormController::ReceiveServers(discovery::PendingServerList servers) {
  if (view_.Seen()) {
    std::move(servers).AppendTo(*this);
    return;
  }
  // An earlier enumeration's names come first, as they would have.
  CollectServers();
  pendingServers_.emplace(std::move(servers));
}

void FormController::CollectServers() {
  if (!pendingServers_) return;
  discovery::PendingServerList servers = std::move(*pendingServers_);
  pendingServers_.reset();
  std::move(servers).AppendTo(*this);
}

void FormController::EndProgram(int exitStatus) {
  programEnded_ = true;
  exitStatus_ = exitStatus;
}

std::string FormController::ProviderText() {
  const int index = ProviderSelectedIndex();
  return index < 0 || static_cast<std::size_t>(index) >= kProviderEntries.size()
             ? std::string()
             : kProviderEntries[static_cast<std::size_t>(index)];
}

void FormController::SetServidorLabelEnabled(bool enabled) {
  servidorLabelEnabled_ = enabled;
  view_.SetEnabled(Control::lblServidor, enabled);
}

void FormController::SetServidorEnabled(bool enabled) {
  servidorEnabled_ = enabled;
  view_.SetEnabled(Control::cboServidor, enabled);
}

void FormController::ShowProgress(int percent) {
  const int run = progressEnded_;
  progressShown_ = true;
  view_.PostToWindow([this, percent, run] {
    if (run != progressEnded_) return;
    view_.SetText(Control::lblMensaje, backup::ProgressText(percent));
    view_.ShowTaskbarProgress(percent);
  });
  if (percent / 10 > loggedTenths_) {
    loggedTenths_ = percent / 10;
    view_.LogProgress(backup::ProgressText(loggedTenths_ * 10));
  }
}

void FormController::EndProgress() {
  ++progressEnded_;
  loggedTenths_ = 0;
  if (!progressShown_.exchange(false)) return;
  view_.SetText(Control::lblMensaje, kMessageCaption);
  view_.ShowTaskbarProgress(std::nullopt);
}

}  // namespace torvane::form
