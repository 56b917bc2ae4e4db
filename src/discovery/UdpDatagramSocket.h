#pragma once

#include <memory>

#include "discovery/DatagramSocket.h"

namespace torvane::discovery {

// A fresh IPv4 UDP socket of the system (POSIX sockets or Winsock) on an ephemeral port;
// raises a Failure when none can be had.
std::unique_ptr<DatagramSocket> OpenUdpDatagramSocket();

}  // namespace torvane::discovery
