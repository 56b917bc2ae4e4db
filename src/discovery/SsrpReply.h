#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace torvane::discovery {

// Reads one datagram that came back to a CLNT_BCAST_EX request. Anything may arrive there,
// from anyone, so every byte is checked: nullopt when it is no SVR_RESP at all, otherwise
// one name per well-formed instance record in the order of the reply (the server's name for
// the default instance, "server\instance" for a named one), malformed records left out.
std::optional<std::vector<std::string>> ParseSsrpReply(std::span<const std::uint8_t> datagram);

}  // namespace torvane::discovery
