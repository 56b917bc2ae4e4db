#pragma once

#include "dialog/QtWindowHost.h"
#include "discovery/DatabaseDiscovery.h"

namespace torvane::dialog {

// The window as database discovery sees it.
class QtDatabaseDiscoveryHost : public QtWindowHost<discovery::DatabaseDiscoveryHost> {
 public:
  using QtWindowHost::QtWindowHost;

  std::string ProviderText() override;
  std::string ServerText() override;
  void SetDatabaseText(const std::string& text) override;
};

}  // namespace torvane::dialog
