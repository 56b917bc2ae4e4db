#pragma once

#include <filesystem>
#include <memory>
#include <string>

using SSL_CTX = struct ssl_ctx_st;

namespace torvane::standin {

// The server side of TLS as SQL Server offers it over TDS 7.x: at most TLS 1.2 (FreeTDS's
// login fails when a server allows 1.3 for this handshake), with a certificate named in the
// configuration or, without one, a self-signed one made at start for the server's name, as
// SQL Server makes its own when none is installed.
class TlsContext {
 public:
  // Raises std::runtime_error when the files cannot be used or OpenSSL fails.
  static std::unique_ptr<TlsContext> FromFiles(const std::filesystem::path& certificate,
                                               const std::filesystem::path& key);
  static std::unique_ptr<TlsContext> SelfSigned(const std::string& commonName);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  SSL_CTX* get() const { return context_; }

 private:
  TlsContext();
  SSL_CTX* context_;
};

}  // namespace torvane::standin
