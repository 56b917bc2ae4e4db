#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace torvane::standin {

inline constexpr std::uint8_t kEncryptNotSupported = 0x02;

// What a client asked for in its PRELOGIN; only the encryption wish is acted on.
struct PreloginRequest {
  std::optional<std::uint8_t> encryption;
};

// Walks the option table, checking that every option lies inside the message; raises
// ProtocolError otherwise.
PreloginRequest ParsePrelogin(std::span<const std::uint8_t> payload);

// The answer of a server that cannot encrypt: version, ENCRYPT_NOT_SUP, no instance, no MARS.
std::vector<std::uint8_t> BuildPreloginResponse();

}  // namespace torvane::standin
