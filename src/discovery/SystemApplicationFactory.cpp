#include "discovery/SystemApplicationFactory.h"

#include "discovery/SsrpApplicationFactory.h"
#include "discovery/UdpDatagramSocket.h"

namespace torvane::discovery {

std::unique_ptr<ApplicationFactory> MakeSystemApplicationFactory() {
  return std::make_unique<SsrpApplicationFactory>(OpenUdpDatagramSocket,
                                                  SsrpSettingsFromEnvironment);
}

}  // namespace torvane::discovery
