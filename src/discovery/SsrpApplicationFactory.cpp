#include "discovery/SsrpApplicationFactory.h"

#include <utility>

#include "common/Failure.h"

#include "discovery/SsrpApplication.h"

namespace torvane::discovery {

SsrpApplicationFactory::SsrpApplicationFactory(SocketOpener openSocket, SettingsSource settings)
    : openSocket_(std::move(openSocket)), settings_(std::move(settings)) {}

std::unique_ptr<Application> SsrpApplicationFactory::CreateApplication() {
  if (prepared_) return std::move(prepared_);
  auto settings = settings_();
  auto application = std::make_unique<SsrpApplication>(openSocket_(), std::move(settings));
  // The request goes out now, also for a host that collects the answers later or never.
  try {
    application->SendRequest();
  } catch (const Failure&) {
    // The listing tries again and reports it.
  }
  return application;
}

void SsrpApplicationFactory::Prepare() {
  try {
    auto application = std::make_unique<SsrpApplication>(openSocket_(), settings_());
    application->SendRequest();
    // Stored only after SendRequest returns; a Failure before that destroys the application
    // together with its socket.
    prepared_ = std::move(application);
  } catch (const Failure&) {
    // CreateApplication tries again and reports it where discovery runs.
  }
}

}  // namespace torvane::discovery
