/*
 * Builds the application factory for the platform being compiled: the preprocessor picks the
 * Winsock or the POSIX datagram opener, while both branches pass the same
 * SsrpSettingsFromEnvironment, so the two builds differ only in their socket.
 */
#include "dialog/SystemApplicationFactory.h"

#include "dialog/SsrpApplicationFactory.h"

#ifdef _WIN32
#include "dialog/WinsockDatagramSocket.h"
#else
#include "dialog/PosixDatagramSocket.h"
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
