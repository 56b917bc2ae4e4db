/*
 * Picks the platform's socket opener at compile time and pairs it with the environment settings.
 * Both are passed as functions, so no variable is read and no socket opened until the factory is
 * used.
 */
#include "discovery/SystemApplicationFactory.h"

#include "discovery/SsrpApplicationFactory.h"

#ifdef _WIN32
#include "discovery/WinsockDatagramSocket.h"
#else
#include "discovery/PosixDatagramSocket.h"
#endif

namespace torvane::discovery {

std::unique_ptr<ApplicationFactory> MakeSystemApplicationFactory() {
#ifdef _WIN32
  return std::make_unique<SsrpApplicationFactory>(OpenWinsockDatagramSocket,
                                                  SsrpSettingsFromEnvironment);
#else
  return std::make_unique<SsrpApplicationFactory>(OpenPosixDatagramSocket,
                                                  SsrpSettingsFromEnvironment);
#endif
}

}  // namespace torvane::discovery
