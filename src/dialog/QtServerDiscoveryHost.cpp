/*
 * Gives server discovery its view of the form: it reads which provider is selected, switches the
 * server label and field on or off, and reads and extends the server list. Nothing is stored here.
 */
#include "dialog/QtServerDiscoveryHost.h"

namespace torvane::dialog {

int QtServerDiscoveryHost::ProviderSelectedIndex() {
  return form_.ProviderSelectedIndex();
}
void QtServerDiscoveryHost::SetServidorLabelEnabled(bool enabled) {
  form_.SetServidorLabelEnabled(enabled);
}
void QtServerDiscoveryHost::SetServidorEnabled(bool enabled) {
  form_.SetServidorEnabled(enabled);
}
int QtServerDiscoveryHost::ServerItemCount() {
  return form_.ServerItemCount();
}
std::string QtServerDiscoveryHost::ServerItem(int index) {
  return form_.ServerItem(index);
}
void QtServerDiscoveryHost::AppendServerItem(const std::string& name) {
  form_.AppendServerItem(name);
}

}  // namespace torvane::dialog
