#include "Login7.h"

#include <string>
#include <vector>

#include "ProtocolError.h"
#include "Utf16.h"

namespace torvane::standin {
namespace {

constexpr std::size_t kFixedPartSize = 94;

// Does no bounds check of its own. The casts come before the shifts because a byte promoted to int
// could reach the sign bit when shifted by 24.
std::uint32_t ReadLe32(std::span<const std::uint8_t> p, std::size_t at) {
  return static_cast<std::uint32_t>(p[at]) | static_cast<std::uint32_t>(p[at + 1]) << 8 |
         static_cast<std::uint32_t>(p[at + 2]) << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}

std::size_t ReadLe16(std::span<const std::uint8_t> p, std::size_t at) {
  return static_cast<std::size_t>(p[at] | p[at + 1] << 8);
}

std::uint8_t SwapNibbles(std::uint8_t b) {
  return static_cast<std::uint8_t>((b << 4) | (b >> 4));
}

// The offset/length pair at `at` names a run of UTF-16 characters inside the message.
std::span<const std::uint8_t> Field(std::span<const std::uint8_t> message, std::size_t at,
                                    const char* name) {
  const std::size_t offset = ReadLe16(message, at);
  // The length counts characters, not bytes: offset 94 with length 4 names bytes 94 to 101.
  const std::size_t bytes = ReadLe16(message, at + 2) * 2;
  // An empty field returns before its offset is looked at, so length 0 is accepted with whatever
  // offset comes with it.
  if (bytes == 0) {
    return {};
  }
  if (offset > message.size() || bytes > message.size() - offset) {
    throw ProtocolError(std::string("LOGIN7 field ") + name + " lies outside the message");
  }
  return message.subspan(offset, bytes);
}

}  // namespace

std::uint8_t ObfuscatePasswordByte(std::uint8_t plain) {
  return static_cast<std::uint8_t>(SwapNibbles(plain) ^ 0xA5);
}

Login7 ParseLogin7(std::span<const std::uint8_t> payload) {
  if (payload.size() < kFixedPartSize) {
    throw ProtocolError("LOGIN7 shorter than its fixed part");
  }
  const std::uint32_t declared = ReadLe32(payload, 0);
  if (declared < kFixedPartSize || declared > payload.size()) {
    throw ProtocolError("LOGIN7 length " + std::to_string(declared) + " does not fit the message");
  }
  // Cut to the declared length, so that no field can reach bytes that follow the message.
  const auto message = payload.first(declared);
  Login7 login;
  login.tdsVersion = ReadLe32(message, 4);
  login.packetSize = ReadLe32(message, 8);
  login.hostName = Utf16LeToUtf8(Field(message, 36, "HostName"));
  login.userName = Utf16LeToUtf8(Field(message, 40, "UserName"));
  const auto obfuscated = Field(message, 44, "Password");
  std::vector<std::uint8_t> plain(obfuscated.begin(), obfuscated.end());
  for (auto& b : plain) {
    // XOR first, then swap, the reverse of the encoding order: 'a' is 0x61 and is sent as 0xB3;
    // 0xB3 ^ 0xA5 = 0x16, which swaps back to 0x61.
    b = SwapNibbles(static_cast<std::uint8_t>(b ^ 0xA5));
  }
  login.password = Utf16LeToUtf8(plain);
  login.appName = Utf16LeToUtf8(Field(message, 48, "AppName"));
  login.serverName = Utf16LeToUtf8(Field(message, 52, "ServerName"));
  login.libraryName = Utf16LeToUtf8(Field(message, 60, "CltIntName"));
  login.language = Utf16LeToUtf8(Field(message, 64, "Language"));
  login.database = Utf16LeToUtf8(Field(message, 68, "Database"));
  return login;
}

}  // namespace torvane::standin
