#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "discovery/SsrpTarget.h"

namespace torvane::discovery {

// A datagram and the address and port it came from.
struct Datagram {
  SsrpTarget from;
  std::vector<std::uint8_t> bytes;
};

// One UDP socket as the SSRP client uses it; the platform's socket calls stay behind it.
class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;

  // True when the datagram went out as a broadcast (the limited one, or an address that the
  // system knows as a directed broadcast). Raises a Failure when it cannot be sent.
  virtual bool SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) = 0;
  // Waits at most timeout for one datagram from anyone; nullopt when none came in time.
  // Raises a Failure when the socket fails.
  virtual std::optional<Datagram> Receive(std::chrono::milliseconds timeout) = 0;
  // When the datagram that Receive returned last reached the machine, where the socket knows;
  // it may have waited in the socket's buffer for a while before it was asked for.
  virtual std::optional<std::chrono::steady_clock::time_point> LastArrival() const {
    return std::nullopt;
  }
};

}  // namespace torvane::discovery
