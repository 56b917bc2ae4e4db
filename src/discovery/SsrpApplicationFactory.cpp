#include "discovery/SsrpApplicationFactory.h"

#include <utility>

#include "discovery/SsrpApplication.h"

namespace torvane::discovery {

SsrpApplicationFactory::SsrpApplicationFactory(SocketOpener openSocket, SettingsSource settings)
    : openSocket_(std::move(openSocket)), settings_(std::move(settings)) {}

std::unique_ptr<Application> SsrpApplicationFactory::CreateApplication() {
  auto settings = settings_();
  return std::make_unique<SsrpApplication>(openSocket_(), std::move(settings));
}

}  // namespace torvane::discovery
