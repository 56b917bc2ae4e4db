#pragma once

#include "LoopbackAddress.h"

namespace torvane::standin {

struct BoundSocket {
  int fd = -1;
  // The port actually bound, which differs from the requested one when that was 0.
  int port = 0;
};

// A socket of `type` (SOCK_DGRAM or SOCK_STREAM) bound to `address`; a stream socket also
// listens, and may take over a port still in TIME_WAIT from an earlier run. Throws
// std::runtime_error naming `purpose` when any step fails.
BoundSocket BindSocket(const SocketAddress& address, int type, const char* purpose);

}  // namespace torvane::standin
