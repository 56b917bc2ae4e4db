#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>

namespace torvane::standin {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// The socket address for a numeric loopback address (127.0.0.0/8 or ::1) and a port;
// std::nullopt for anything else, names included, so that the stand-in can never listen
// beyond this machine.
std::optional<SocketAddress> LoopbackAddress(const std::string& numericAddress, int port);

// True for an IPv4 address in 127.0.0.0/8 or the IPv6 ::1 (also IPv4-mapped loopback).
bool IsLoopback(const sockaddr_storage& address);

int PortOf(const sockaddr_storage& address);
std::string Describe(const sockaddr_storage& address);

}  // namespace torvane::standin
