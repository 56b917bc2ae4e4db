#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

using SSL = struct ssl_st;
using BIO = struct bio_st;

namespace torvane::standin {

class TlsContext;

// One connection's TLS session, kept off the socket: the caller hands in the bytes that came
// and sends the bytes that are to go, since over TDS the handshake travels inside PRELOGIN
// packets and only what follows it is TLS records on the socket as they are. Raises
// ProtocolError when the peer's TLS is broken.
class TlsChannel {
 public:
  explicit TlsChannel(const TlsContext& context);
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Takes handshake bytes from the client; returns those to send back (maybe none).
  std::vector<std::uint8_t> Handshake(std::span<const std::uint8_t> fromClient);
  bool established() const { return established_; }
  // "TLSv1.2" and the cipher suite, once established.
  std::string protocol() const;
  std::string cipher() const;

  // Records from the socket in, the clear bytes they carry out (maybe none yet).
  std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> records);
  // Clear bytes in, the records to put on the socket out.
  std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> clear);

 private:
  SSL* ssl_;
  BIO* in_;   // what the client sent, for OpenSSL to read
  BIO* out_;  // what OpenSSL wrote, for the socket
  bool established_ = false;

  std::vector<std::uint8_t> TakeOutput();
  [[noreturn]] void Broken(const char* what);
};

// Frees what the TLS library keeps for the calling thread (its random generators), which it
// would otherwise free only as the thread exits: a session's thread calls it before it says
// it is done, so that a server that stops right then leaves nothing behind.
void ReleaseTlsThreadState();

}  // namespace torvane::standin
