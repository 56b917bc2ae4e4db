/*
 * Answers the controller's view calls from maps keyed by control, so that the form's logic runs
 * with nothing on screen. The constructor fills in the starting values, and later calls read and
 * change the same maps. Messages go to the caller's callback, while success and progress lines
 * reach standard error only when it is the journal.
 */
#include "app/HeadlessForm.h"

#include <utility>

#include "common/StandardError.h"
#include "form/DialogState.h"

namespace torvane::app {

// controller_ is declared last, so the maps already exist when it receives *this, though their
// starting values are set only in the body below.
HeadlessForm::HeadlessForm(const form::DialogServices& services, MessageOutput messages)
    : messages_(std::move(messages)),
      applicationName_(services.applicationName),
      controller_(*this, services) {
  // The controls' content at design time, as a window starts with it.
  const form::DialogState designTime;
  texts_[form::Control::lblInstalacion] = designTime.instalacionCaption;
  texts_[form::Control::cboServidor] = designTime.serverText;
  texts_[form::Control::txtBaseDeDatos] = designTime.databaseText;
  texts_[form::Control::txtDestino] = designTime.destinationText;
  indices_[form::Control::cboProviders] = designTime.providerIndex;
}

int HeadlessForm::ListIndex(form::Control list) {
  const auto found = indices_.find(list);
  // An index that was never set reads as -1, no selection, without adding an entry.
  return found == indices_.end() ? -1 : found->second;
}

int HeadlessForm::ListCount(form::Control list) {
  return static_cast<int>(items_[list].size());
}

std::string HeadlessForm::ListItem(form::Control list, int index) {
  // The cast turns -1 into a huge index, so at() throws std::out_of_range for it as for one past
  // the end.
  return items_[list].at(static_cast<std::size_t>(index));
}

void HeadlessForm::AppendListItems(form::Control list, const std::vector<std::string>& items) {
  std::vector<std::string>& held = items_[list];
  held.insert(held.end(), items.begin(), items.end());
}

void HeadlessForm::ShowMessage(const std::string& text, MessageIcon icon,
                               const std::string& title) {
  messages_(text, icon, title);
}

// Both written only to the journal: a terminal or a cron mail stays silent after a success.
void HeadlessForm::LogSuccess(const std::string& text) {
  LogToJournal(text);
}

void HeadlessForm::LogProgress(const std::string& text) {
  LogToJournal(text);
}

void HeadlessForm::LogToJournal(const std::string& text) {
  if (StandardErrorIsJournal()) {
    WriteToStandardError(applicationName_, text, MessageIcon::Information);
  }
}

}  // namespace torvane::app
