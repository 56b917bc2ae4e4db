/*
 * Passes database discovery's reads of the provider and server, and the database text it sets,
 * straight to the form.
 */
#include "dialog/QtDatabaseDiscoveryHost.h"

namespace torvane::dialog {

std::string QtDatabaseDiscoveryHost::ProviderText() {
  return form_.ProviderText();
}
std::string QtDatabaseDiscoveryHost::ServerText() {
  return form_.ServerText();
}
void QtDatabaseDiscoveryHost::SetDatabaseText(const std::string& text) {
  form_.SetDatabaseText(text);
}

}  // namespace torvane::dialog
