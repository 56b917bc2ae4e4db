#pragma once

#include <memory>

#include "discovery/ServerDiscovery.h"

namespace torvane::discovery {

// Server discovery as the program uses it: SSRP over the platform's sockets, configured by
// $TORVANE_SSRP_TARGETS, $TORVANE_SSRP_QUIET_MS and $TORVANE_SSRP_WAIT_MS.
std::unique_ptr<ApplicationFactory> MakeSystemApplicationFactory();

}  // namespace torvane::discovery
