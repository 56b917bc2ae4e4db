#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "discovery/SsrpTarget.h"

namespace torvane::discovery {

// One IPv4 UDP socket of the platform, reduced to the calls in which POSIX sockets and Winsock
// differ; UdpDatagramSocket holds what discovery does with them. Each platform has its own
// file (PosixUdpPort.cpp, WinsockUdpPort.cpp). A call that fails leaves the platform's own
// error code (errno, WSAGetLastError()) in LastError().
class UdpPort {
 public:
  // A socket on an ephemeral port, with what the platform needs for discovery set on it;
  // raises a Failure when none can be had.
  UdpPort();
  ~UdpPort();
  UdpPort(const UdpPort&) = delete;
  UdpPort& operator=(const UdpPort&) = delete;

  bool SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram);
  bool EnableBroadcast();
  // Whether a datagram is waiting after at most `timeout`; nothing when the wait failed.
  std::optional<bool> Wait(std::chrono::milliseconds timeout);
  // Reads the waiting datagram into `buffer` and gives its size and sender, and its time of
  // arrival where the platform tells it; nothing when the read failed.
  std::optional<std::size_t> ReceiveFrom(
      std::span<std::uint8_t> buffer, SsrpTarget* from,
      std::optional<std::chrono::steady_clock::time_point>* arrival);
  int LastError() const { return lastError_; }

  // The error of a datagram that the system refuses to send without broadcasting allowed.
  static bool IsAccessDenied(int error);
  // An error after which the socket still works: nothing to read after all, a signal, or the
  // report of an earlier datagram that nobody took.
  static bool IsTransient(int error);
  static std::string ErrorText(int error);

 private:
  struct Native;
  std::unique_ptr<Native> native_;
  int lastError_ = 0;
};

// Raises the Failure of a socket call that failed with the platform's error code.
[[noreturn]] void FailedCall(const std::string& call, int error);

}  // namespace torvane::discovery
