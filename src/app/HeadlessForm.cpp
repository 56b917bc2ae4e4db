#include "app/HeadlessForm.h"

#include <utility>

#include "common/StandardError.h"
#include "form/BackupClick.h"
#include "startup/FormLoad.h"

namespace torvane::app {

HeadlessForm::HeadlessForm(const form::DialogServices& services, MessageOutput messages)
    : services_(services), messages_(std::move(messages)) {}

void HeadlessForm::Form_Load() {
  startup::Form_Load(*this,
                     startup::StartupServices{services_.registro, services_.userSettings,
                                              services_.applicationName, services_.argumentText});
}

const form::DialogState& HeadlessForm::State() {
  if (pendingServers_) {
    auto servers = std::move(*pendingServers_);
    pendingServers_.reset();
    std::move(servers).AppendTo(*this);
  }
  return state_;
}

void HeadlessForm::SetNumeroDeInstalacion(std::uint8_t number) {
  state_.numeroDeInstalacion = number;
}
void HeadlessForm::SetClaveRegistro(const std::string& path) {
  state_.claveRegistro = path;
}
void HeadlessForm::SetEjecucionAutomatica(bool value) {
  state_.ejecucionAutomatica = value;
}
std::string HeadlessForm::InstalacionCaption() {
  return state_.instalacionCaption;
}
void HeadlessForm::SetInstalacionCaption(const std::string& caption) {
  state_.instalacionCaption = caption;
}

void HeadlessForm::ApplyProvider(const std::string& description) {
  state_.providerIndex = form::ProviderEntryIndex(description);
  discovery::cboProviders_Click(*this, services_.applications);
}

void HeadlessForm::SetServerText(const std::string& text) {
  state_.serverText = text;
}
void HeadlessForm::SetDestinationText(const std::string& text) {
  state_.destinationText = text;
}
void HeadlessForm::SetDatabaseText(const std::string& text) {
  state_.databaseText = text;
}
std::string HeadlessForm::ServerText() {
  return state_.serverText;
}
std::string HeadlessForm::DestinationText() {
  return state_.destinationText;
}
std::string HeadlessForm::DatabaseText() {
  return state_.databaseText;
}

bool HeadlessForm::RunBackup() {
  return form::cmdAceptar_Click(*this, services_);
}

void HeadlessForm::EndProgram(int exitStatus) {
  programEnded_ = true;
  exitStatus_ = exitStatus;
}

void HeadlessForm::ShowMessage(const std::string& text, MessageIcon icon,
                               const std::string& title) {
  messages_(text, icon, title);
}

std::string HeadlessForm::ProviderText() {
  return state_.providerIndex < 0
             ? std::string()
             : form::kProviderEntries[static_cast<std::size_t>(state_.providerIndex)];
}
std::string HeadlessForm::ClaveRegistro() {
  return state_.claveRegistro;
}
bool HeadlessForm::EjecucionAutomatica() {
  return state_.ejecucionAutomatica;
}
// Written only to the journal: a terminal or a cron mail stays silent after a success.
void HeadlessForm::LogSuccess(const std::string& text) {
  if (StandardErrorIsJournal()) {
    WriteToStandardError(services_.applicationName, text, MessageIcon::Information);
  }
}
int HeadlessForm::ProviderSelectedIndex() {
  return state_.providerIndex;
}
void HeadlessForm::SetServidorLabelEnabled(bool enabled) {
  state_.servidorLabelEnabled = enabled;
}
void HeadlessForm::SetServidorEnabled(bool enabled) {
  state_.servidorEnabled = enabled;
}
int HeadlessForm::ServerItemCount() {
  return static_cast<int>(state_.serverItems.size());
}
std::string HeadlessForm::ServerItem(int index) {
  return state_.serverItems.at(static_cast<std::size_t>(index));
}
void HeadlessForm::AppendServerItems(const std::vector<std::string>& names) {
  state_.serverItems.insert(state_.serverItems.end(), names.begin(), names.end());
}
// Nobody sees this list unless a window is shown afterwards, and an unattended run with
// complete values ends without one: the answers wait for State().
void HeadlessForm::ReceiveServers(discovery::PendingServerList servers) {
  // An earlier enumeration's names come first, as they would have.
  State();
  pendingServers_.emplace(std::move(servers));
}

}  // namespace torvane::app
