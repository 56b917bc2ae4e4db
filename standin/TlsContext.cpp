/*
 * Builds the OpenSSL server context for TLS, either from certificate files or from a key and
 * certificate made in memory. Both factories start from the private constructor, which sets the
 * protocol limits, and hand the finished context over in a unique_ptr. When a factory gives up by
 * throwing, that unique_ptr frees the half-built context.
 */
#include "TlsContext.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace torvane::standin {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  const unsigned long code = ERR_get_error();
  char detail[256] = "no detail";
  if (code != 0) ERR_error_string_n(code, detail, sizeof detail);
  // The message carries the oldest queued error. The rest are dropped, since leftovers in
  // OpenSSL's per-thread queue would turn up in a later, unrelated failure.
  ERR_clear_error();
  throw std::runtime_error("TLS: " + what + ": " + detail);
}

constexpr long kValidDays = 365;

}  // namespace

TlsContext::TlsContext() : context_(SSL_CTX_new(TLS_server_method())) {
  if (context_ == nullptr) Fail("cannot create the context");
  SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
  // One handshake per connection, as each login has its own; nothing to resume.
  SSL_CTX_set_session_cache_mode(context_, SSL_SESS_CACHE_OFF);
  // Tickets let a client resume without the server's cache, so switching the cache off is not
  // enough by itself.
  SSL_CTX_set_options(context_, SSL_OP_NO_TICKET);
}

TlsContext::~TlsContext() {
  SSL_CTX_free(context_);
}

std::unique_ptr<TlsContext> TlsContext::FromFiles(const std::filesystem::path& certificate,
                                                  const std::filesystem::path& key) {
  std::unique_ptr<TlsContext> tls(new TlsContext());
  if (SSL_CTX_use_certificate_chain_file(tls->context_, certificate.c_str()) != 1) {
    Fail("cannot use the certificate " + certificate.string());
  }
  // The key comes after the certificate, because it is checked against the one already loaded.
  if (SSL_CTX_use_PrivateKey_file(tls->context_, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(tls->context_) != 1) {
    Fail("cannot use the key " + key.string());
  }
  return tls;
}

std::unique_ptr<TlsContext> TlsContext::SelfSigned(const std::string& commonName) {
  std::unique_ptr<TlsContext> tls(new TlsContext());
  // An elliptic-curve key: made in microseconds, where an RSA key would slow every start.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  const auto release = [&] {
    X509_free(certificate);
    EVP_PKEY_free(key);
  };
  if (key == nullptr || certificate == nullptr) {
    // Fail does not return, so the release has to come first. Both free functions accept null.
    release();
    Fail("cannot make a key");
  }
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Validity starts a minute in the past, so a client whose clock runs slightly behind does not
  // find the certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), kValidDays * 24 * 60 * 60);
  X509_NAME* name = X509_get_subject_name(certificate);
  const std::string cn = commonName.empty() ? "tds-standin" : commonName;
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509_set_pubkey(certificate, key);
  // The signature covers the fields as they stand, so signing follows the last setter. X509_sign
  // returns the signature's length, hence "> 0". The context takes its own references, so release
  // is due on success too.
  const bool ok = X509_sign(certificate, key, EVP_sha256()) > 0 &&
                  SSL_CTX_use_certificate(tls->context_, certificate) == 1 &&
                  SSL_CTX_use_PrivateKey(tls->context_, key) == 1;
  release();
  if (!ok) Fail("cannot make a self-signed certificate");
  return tls;
}

}  // namespace torvane::standin
