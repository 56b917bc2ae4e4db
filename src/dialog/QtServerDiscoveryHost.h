/*
 * Declares the window calls that server discovery needs beyond the shared ones of QtWindowHost.
 * The list is reached by count and index and grows by appending; no call here removes an entry.
 */
#pragma once

#include "dialog/QtWindowHost.h"
#include "discovery/ServerDiscovery.h"

namespace torvane::dialog {

// The window as server discovery sees it.
class QtServerDiscoveryHost : public QtWindowHost<discovery::ServerDiscoveryHost> {
 public:
  using QtWindowHost::QtWindowHost;

  int ProviderSelectedIndex() override;
  void SetServidorLabelEnabled(bool enabled) override;
  void SetServidorEnabled(bool enabled) override;
  int ServerItemCount() override;
  std::string ServerItem(int index) override;
  void AppendServerItem(const std::string& name) override;
};

}  // namespace torvane::dialog
