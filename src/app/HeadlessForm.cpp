#include "app/HeadlessForm.h"

#include <utility>

#include "common/StandardError.h"
#include "form/DialogState.h"

namespace torvane::app {

HeadlessForm::HeadlessForm(const form::DialogServices& services, MessageOutput messages)
    : messages_(std::move(messages)),
      applicationName_(services.applicationName),
      controller_(*this, services) {
  // The controls' values at design time, as a window starts with them.
  const form::DialogState designTime;
  instalacionCaption_ = designTime.instalacionCaption;
  providerIndex_ = designTime.providerIndex;
  serverText_ = designTime.serverText;
  databaseText_ = designTime.databaseText;
  destinationText_ = designTime.destinationText;
}

std::string HeadlessForm::ServerItem(int index) {
  return serverItems_.at(static_cast<std::size_t>(index));
}

void HeadlessForm::AppendServerItems(const std::vector<std::string>& names) {
  serverItems_.insert(serverItems_.end(), names.begin(), names.end());
}

void HeadlessForm::ShowMessage(const std::string& text, MessageIcon icon,
                               const std::string& title) {
  messages_(text, icon, title);
}

// Written only to the journal: a terminal or a cron mail stays silent after a success.
void HeadlessForm::LogSuccess(const std::string& text) {
  if (StandardErrorIsJournal()) {
    WriteToStandardError(applicationName_, text, MessageIcon::Information);
  }
}

}  // namespace torvane::app
