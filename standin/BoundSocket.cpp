/*
 * Creates, binds and, for streams, listens on a socket, then reports the port it really got.
 */
#include "BoundSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace torvane::standin {

BoundSocket BindSocket(const SocketAddress& address, int type, const char* purpose) {
  const bool stream = type == SOCK_STREAM;
  const int fd = socket(address.storage.ss_family, type | SOCK_CLOEXEC, 0);
  if (fd >= 0 && stream) {
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  if (fd < 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
      (stream && listen(fd, 128) != 0)) {
    // Saved before close(), which may change errno.
    const int error = errno;
    if (fd >= 0) {
      close(fd);
    }
    throw std::runtime_error(std::string("cannot ") + purpose + ": " + std::strerror(error));
  }
  // Reading the address back is what reveals the port the system picked when 0 was requested.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  return {fd, PortOf(bound)};
}

}  // namespace torvane::standin
