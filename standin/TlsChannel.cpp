/*
 * Runs the server side of a TLS session over two memory buffers, so that the caller does all
 * socket work. Handshake is called with each piece from the client until established() is true;
 * after that Decrypt and Encrypt carry the data. Incoming bytes go into in_, OpenSSL works on
 * them, and TakeOutput collects what it left in out_. Failures end in Broken, which throws
 * ProtocolError.
 */
#include "TlsChannel.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <stdexcept>

#include "ProtocolError.h"
#include "TlsContext.h"

namespace torvane::standin {

TlsChannel::TlsChannel(const TlsContext& context)
    : ssl_(SSL_new(context.get())), in_(BIO_new(BIO_s_mem())), out_(BIO_new(BIO_s_mem())) {
  if (ssl_ == nullptr || in_ == nullptr || out_ == nullptr) {
    // The destructor does not run when a constructor throws, and the BIOs do not belong to ssl_
    // yet, so all three are freed here; the free functions accept null.
    BIO_free(in_);
    BIO_free(out_);
    SSL_free(ssl_);
    throw std::runtime_error("TLS: cannot start a session");
  }
  // An empty memory BIO reports "retry", not end of file, until more bytes are written.
  BIO_set_mem_eof_return(in_, -1);
  // From here ssl_ owns both BIOs; in_ and out_ are only borrowed.
  SSL_set_bio(ssl_, in_, out_);
  SSL_set_accept_state(ssl_);
}

TlsChannel::~TlsChannel() {
  SSL_free(ssl_);  // frees both BIOs
}

void TlsChannel::Broken(const char* what) {
  const unsigned long code = ERR_get_error();
  char detail[256] = "no detail";
  if (code != 0) ERR_error_string_n(code, detail, sizeof detail);
  // The error queue belongs to the thread, and leftovers could mislead a later SSL_get_error.
  ERR_clear_error();
  throw ProtocolError(std::string("TLS ") + what + " failed: " + detail);
}

std::vector<std::uint8_t> TlsChannel::TakeOutput() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BIO_ctrl_pending(out_)));
  if (!bytes.empty()) {
    BIO_read(out_, bytes.data(), static_cast<int>(bytes.size()));
  }
  return bytes;
}

std::vector<std::uint8_t> TlsChannel::Handshake(std::span<const std::uint8_t> fromClient) {
  if (established_) throw ProtocolError("TLS handshake data after the handshake ended");
  BIO_write(in_, fromClient.data(), static_cast<int>(fromClient.size()));
  const int rc = SSL_do_handshake(ssl_);
  // Even the finishing call can leave bytes for the client, so the output is taken in this case
  // too. WANT_READ only means that more client bytes are needed.
  if (rc == 1) {
    established_ = true;
  } else if (const int error = SSL_get_error(ssl_, rc); error != SSL_ERROR_WANT_READ) {
    // What OpenSSL has to say to the client (an alert) goes out before the connection ends.
    TakeOutput();
    Broken("handshake");
  }
  return TakeOutput();
}

std::string TlsChannel::protocol() const {
  return SSL_get_version(ssl_);
}

std::string TlsChannel::cipher() const {
  return SSL_get_cipher_name(ssl_);
}

std::vector<std::uint8_t> TlsChannel::Decrypt(std::span<const std::uint8_t> records) {
  BIO_write(in_, records.data(), static_cast<int>(records.size()));
  std::vector<std::uint8_t> clear;
  std::uint8_t buffer[16384];
  // One call may bring several records or part of one. Reading goes on until OpenSSL wants more
  // input; an incomplete record waits inside the session for the next call.
  for (;;) {
    const int got = SSL_read(ssl_, buffer, sizeof buffer);
    if (got > 0) {
      clear.insert(clear.end(), buffer, buffer + got);
      continue;
    }
    const int error = SSL_get_error(ssl_, got);
    if (error == SSL_ERROR_WANT_READ) break;
    if (error == SSL_ERROR_ZERO_RETURN) throw ProtocolError("the client ended TLS");
    Broken("read");
  }
  return clear;
}

std::vector<std::uint8_t> TlsChannel::Encrypt(std::span<const std::uint8_t> clear) {
  std::size_t written = 0;
  // Empty input skips the loop, as SSL_write must not be given zero bytes. The memory BIO grows as
  // needed, so a result of 0 or less is a real failure and not a full buffer.
  while (written < clear.size()) {
    const int n = SSL_write(ssl_, clear.data() + written, static_cast<int>(clear.size() - written));
    if (n <= 0) Broken("write");
    written += static_cast<std::size_t>(n);
  }
  return TakeOutput();
}

void ReleaseTlsThreadState() {
  OPENSSL_thread_stop();
}

}  // namespace torvane::standin
