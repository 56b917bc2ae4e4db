/*
 * Reads a client's PRELOGIN, settles how much of the connection is encrypted, and builds the
 * answer. ParsePrelogin extracts the encryption value, NegotiateEncryption combines it with the
 * server's setting, and the resulting answer byte is what BuildPreloginResponse expects. In both
 * directions the message is a table of entries ended by a terminator, with the data behind it. The
 * functions share no state.
 */
#include "Prelogin.h"

#include <array>

#include "ProtocolError.h"

namespace torvane::standin {
namespace {

constexpr std::uint8_t kOptionVersion = 0x00;
constexpr std::uint8_t kOptionEncryption = 0x01;
constexpr std::uint8_t kOptionInstance = 0x02;
constexpr std::uint8_t kOptionThreadId = 0x03;
constexpr std::uint8_t kOptionMars = 0x04;
constexpr std::uint8_t kTerminator = 0xFF;
// Token, two-byte offset, two-byte length; both numbers are big-endian, and offsets count from the
// start of the payload.
constexpr std::size_t kOptionEntrySize = 5;

}  // namespace

EncryptionAgreement NegotiateEncryption(ServerEncryption server,
                                        std::optional<std::uint8_t> client) {
  // The high bit asks for a client certificate, which changes nothing here; values the
  // protocol does not define count as a wish for encryption.
  const std::uint8_t wish = static_cast<std::uint8_t>(client.value_or(kEncryptOff) & 0x7F);
  const bool cannot = wish == kEncryptNotSupported;
  // Besides 0x01 this covers 0x03 and undefined values such as 0x05.
  const bool wantsAll = wish != kEncryptOff && !cannot;
  switch (server) {
    case ServerEncryption::Offered:
      if (cannot) return {kEncryptNotSupported, Protection::None};
      return wantsAll ? EncryptionAgreement{kEncryptOn, Protection::Everything}
                      : EncryptionAgreement{kEncryptOff, Protection::LoginOnly};
    case ServerEncryption::Forced:
      if (cannot) return {kEncryptRequired, Protection::Refused};
      // A client that sent ENCRYPT_OFF has to be told that encryption is required; one that wanted
      // it anyway gets a plain ENCRYPT_ON. Both end up fully encrypted.
      return wantsAll ? EncryptionAgreement{kEncryptOn, Protection::Everything}
                      : EncryptionAgreement{kEncryptRequired, Protection::Everything};
    case ServerEncryption::NotSupported:
      // Refuses just the clients that insist on encryption; 0x00 and 0x02 both continue in clear
      // text.
      return {kEncryptNotSupported, wantsAll ? Protection::Refused : Protection::None};
  }
  // Reached only when server holds a value outside the enum.
  return {kEncryptNotSupported, Protection::Refused};
}

const char* EncryptionName(std::uint8_t value) {
  switch (value & 0x7F) {
    case kEncryptOff:
      return "ENCRYPT_OFF";
    case kEncryptOn:
      return "ENCRYPT_ON";
    case kEncryptNotSupported:
      return "ENCRYPT_NOT_SUP";
    case kEncryptRequired:
      return "ENCRYPT_REQ";
    default:
      return "undefined";
  }
}

PreloginRequest ParsePrelogin(std::span<const std::uint8_t> payload) {
  PreloginRequest request;
  std::size_t pos = 0;
  while (true) {
    if (pos >= payload.size()) {
      throw ProtocolError("PRELOGIN option table has no terminator");
    }
    const std::uint8_t option = payload[pos];
    // Tested before the entry size, because the terminator is a single byte with no offset or
    // length after it.
    if (option == kTerminator) {
      break;
    }
    if (payload.size() - pos < kOptionEntrySize) {
      throw ProtocolError("PRELOGIN option entry cut short");
    }
    const std::size_t offset = static_cast<std::size_t>(payload[pos + 1] << 8 | payload[pos + 2]);
    const std::size_t length = static_cast<std::size_t>(payload[pos + 3] << 8 | payload[pos + 4]);
    // The offset is compared first so that the subtraction cannot wrap. An empty option may point
    // exactly at the end.
    if (offset > payload.size() || length > payload.size() - offset) {
      throw ProtocolError("PRELOGIN option lies outside the message");
    }
    // The length test makes the read below valid, since a zero-length option may have no byte at
    // its offset. If the option is repeated, the last one with data wins.
    if (option == kOptionEncryption && length >= 1) {
      request.encryption = payload[offset];
    }
    pos += kOptionEntrySize;
  }
  return request;
}

std::vector<std::uint8_t> BuildPreloginResponse(std::uint8_t encryption) {
  // Version 16.0.1000 (SQL Server 2022), sub-build 0.
  const std::array<std::uint8_t, 6> version{0x10, 0x00, 0x03, 0xE8, 0x00, 0x00};
  struct Option {
    std::uint8_t token;
    std::vector<std::uint8_t> data;
  };
  const std::array<Option, 5> options{{
      {kOptionVersion, {version.begin(), version.end()}},
      {kOptionEncryption, {encryption}},
      {kOptionInstance, {0x00}},
      {kOptionThreadId, {}},
      {kOptionMars, {0x00}},
  }};
  std::vector<std::uint8_t> out;
  // Data starts behind the five entries and the terminator: 5 * 5 + 1 = 26. The version takes 26
  // to 31, encryption 32, instance 33; the empty thread id and MARS both get offset 34.
  std::size_t dataOffset = options.size() * kOptionEntrySize + 1;
  for (const auto& option : options) {
    out.push_back(option.token);
    out.push_back(static_cast<std::uint8_t>(dataOffset >> 8));
    out.push_back(static_cast<std::uint8_t>(dataOffset & 0xFF));
    out.push_back(static_cast<std::uint8_t>(option.data.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(option.data.size() & 0xFF));
    dataOffset += option.data.size();
  }
  out.push_back(kTerminator);
  // Must follow the same order as the table, since the offsets above were summed in that order.
  for (const auto& option : options) {
    out.insert(out.end(), option.data.begin(), option.data.end());
  }
  return out;
}

}  // namespace torvane::standin
