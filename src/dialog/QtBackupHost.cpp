/*
 * Answers the backup run's questions about the window by handing each call to the form, so the
 * values are those the form holds at that moment.
 */
#include "dialog/QtBackupHost.h"

namespace torvane::dialog {

std::string QtBackupHost::ProviderText() {
  return form_.ProviderText();
}
std::string QtBackupHost::ServerText() {
  return form_.ServerText();
}
std::string QtBackupHost::DatabaseText() {
  return form_.DatabaseText();
}
std::string QtBackupHost::DestinationText() {
  return form_.DestinationText();
}
std::string QtBackupHost::ClaveRegistro() {
  return form_.ClaveRegistro();
}
bool QtBackupHost::EjecucionAutomatica() {
  return form_.EjecucionAutomatica();
}
void QtBackupHost::LogSuccess(const std::string& text) {
  form_.LogSuccess(text);
}
// The form runs the statement, through the call it has for keeping the window alive.
void QtBackupHost::RunStatement(const std::function<void()>& statement) {
  form_.RunKeepingWindowAlive(statement);
}

}  // namespace torvane::dialog
