/*
 * Turns address text into socket addresses and reads such addresses back, with IsLoopback as the
 * one test for staying on this machine. LoopbackAddress parses first and then puts its own result
 * through IsLoopback, so parsed addresses and those of senders can be judged by the same rule.
 * IsLoopback, PortOf and Describe choose their view of the storage by ss_family, so it must be set
 * before they are called.
 */
#include "LoopbackAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace torvane::standin {

bool IsLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr)) {
      return true;
    }
    return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

std::optional<SocketAddress> LoopbackAddress(const std::string& numericAddress, int port) {
  // Checked before the cast to 16 bits, where 65536 would wrap to 0. Port 0 itself is accepted.
  if (port < 0 || port > 65535) {
    return std::nullopt;
  }
  SocketAddress result;
  auto& v4 = reinterpret_cast<sockaddr_in&>(result.storage);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(result.storage);
  // inet_pton reads numeric forms and does no lookup, so "localhost" fails both attempts.
  if (inet_pton(AF_INET, numericAddress.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port));
    result.length = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, numericAddress.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    result.length = sizeof(sockaddr_in6);
  } else {
    return std::nullopt;
  }
  if (!IsLoopback(result.storage)) {
    return std::nullopt;
  }
  return result;
}

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

std::string Describe(const sockaddr_storage& address) {
  // An unknown family keeps this text and gets port 0, giving "?:0".
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
              sizeof text);
  }
  return std::string(text) + ":" + std::to_string(PortOf(address));
}

}  // namespace torvane::standin
