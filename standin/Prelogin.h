#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "StandinConfig.h"

namespace torvane::standin {

// The values of the PRELOGIN encryption option.
inline constexpr std::uint8_t kEncryptOff = 0x00;  // the login alone, if both can
inline constexpr std::uint8_t kEncryptOn = 0x01;   // everything
inline constexpr std::uint8_t kEncryptNotSupported = 0x02;
inline constexpr std::uint8_t kEncryptRequired = 0x03;  // everything, or no connection

// What a client asked for in its PRELOGIN; only the encryption wish is acted on.
struct PreloginRequest {
  std::optional<std::uint8_t> encryption;
};

// How much of the connection travels inside TLS.
enum class Protection {
  None,        // nothing
  LoginOnly,   // the LOGIN7 message, then clear text again
  Everything,  // every byte after the handshake
  Refused,     // the two sides cannot agree: the server answers, then ends the connection
};

struct EncryptionAgreement {
  std::uint8_t answer;  // the server's PRELOGIN encryption value
  Protection protection;
};

// SQL Server's answer to the client's encryption value (absent: ENCRYPT_OFF), for a server
// that offers, forces or cannot do encryption.
EncryptionAgreement NegotiateEncryption(ServerEncryption server,
                                        std::optional<std::uint8_t> client);

// The protocol's name for an encryption value, for the event log.
const char* EncryptionName(std::uint8_t value);

// Walks the option table, checking that every option lies inside the message; raises
// ProtocolError otherwise.
PreloginRequest ParsePrelogin(std::span<const std::uint8_t> payload);

// The server's answer: version, the given encryption value, no instance, no MARS.
std::vector<std::uint8_t> BuildPreloginResponse(std::uint8_t encryption);

}  // namespace torvane::standin
