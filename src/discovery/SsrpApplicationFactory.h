#pragma once

#include <functional>
#include <memory>

#include "discovery/DatagramSocket.h"
#include "discovery/ServerDiscovery.h"
#include "discovery/SsrpApplication.h"
#include "discovery/SsrpSettings.h"

namespace torvane::discovery {

// Makes an SsrpApplication for each run, with the settings and a new socket of that moment.
class SsrpApplicationFactory final : public ApplicationFactory {
 public:
  using SocketOpener = std::function<std::unique_ptr<DatagramSocket>()>;
  using SettingsSource = std::function<SsrpSettings()>;

  SsrpApplicationFactory(SocketOpener openSocket, SettingsSource settings);

  // Raises a Failure when the settings are malformed or no socket can be opened.
  std::unique_ptr<Application> CreateApplication() override;
  void Prepare() override;

 private:
  std::unique_ptr<SsrpApplication> prepared_;
  SocketOpener openSocket_;
  SettingsSource settings_;
};

}  // namespace torvane::discovery
