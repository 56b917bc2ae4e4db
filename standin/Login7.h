#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace torvane::standin {

// The parts of a LOGIN7 message the stand-in acts on or records.
struct Login7 {
  std::uint32_t tdsVersion = 0;  // as the protocol writes it, e.g. 0x74000004 for 7.4
  std::uint32_t packetSize = 0;
  std::string hostName;
  std::string userName;
  std::string password;
  std::string appName;
  std::string serverName;
  std::string libraryName;
  std::string language;
  std::string database;
};

// Decodes a LOGIN7 payload, undoing the password obfuscation; raises ProtocolError for any
// offset or length that points outside the message.
Login7 ParseLogin7(std::span<const std::uint8_t> payload);

// The protocol's password obfuscation (nibbles swapped, then XOR 0xA5), for clients in tests.
std::uint8_t ObfuscatePasswordByte(std::uint8_t plain);

}  // namespace torvane::standin
