#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace torvane::support {

// A certificate authority of the test's own, and server certificates that it signs, so that
// a test can show a client checking a server's certificate: against the right authority,
// another one, or a certificate made out for another name. Elliptic-curve keys, made in
// microseconds.
class TestAuthority {
 public:
  explicit TestAuthority(const std::string& name);
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // The authority's own certificate, PEM, for a client's CA file.
  void WriteCertificate(const std::filesystem::path& file) const;
  // A server certificate and its key, PEM; subjectAltName as OpenSSL writes it, for instance
  // "IP:127.0.0.1" or "DNS:otro.example".
  void IssueServerCertificate(const std::string& subjectAltName,
                              const std::filesystem::path& certificate,
                              const std::filesystem::path& key) const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace torvane::support
