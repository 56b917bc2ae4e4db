#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane::discovery {

// Where an SSRP request goes: a numeric IPv4 address and a UDP port. Host names are refused so
// that discovery never causes a name lookup of its own.
struct SsrpTarget {
  std::array<std::uint8_t, 4> address{};
  std::uint16_t port = 0;

  bool IsLoopback() const { return address[0] == 127; }
  bool IsLimitedBroadcast() const {
    return address == std::array<std::uint8_t, 4>{255, 255, 255, 255};
  }
  std::string ToString() const;

  friend bool operator==(const SsrpTarget&, const SsrpTarget&) = default;
};

// The SQL Server Browser's port, where a target names none.
inline constexpr std::uint16_t kSsrpPort = 1434;

// Parses a comma-separated list of "a.b.c.d[:port]"; raises a Failure on anything else,
// including an empty list.
std::vector<SsrpTarget> ParseSsrpTargets(const std::string& text);

}  // namespace torvane::discovery
