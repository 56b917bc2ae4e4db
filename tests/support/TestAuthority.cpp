/*
 * Makes throwaway certificates for TLS tests. The constructor creates a key and a self-signed CA
 * certificate, which WriteCertificate saves for clients to trust; IssueServerCertificate then
 * makes a new key and a certificate signed by that CA for a server. Both certificates go through
 * the same steps: basic fields, issuer, extensions and finally the signature, which must come last
 * because it covers the rest. Failures that are checked surface as std::runtime_error.
 */
#include "support/TestAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace torvane::support {

namespace {

constexpr long kValidSeconds = 24L * 60 * 60;

struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Certificate = std::unique_ptr<X509, CertificateDeleter>;
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("TestAuthority: ") + what);
}

// Returns an unsigned certificate with no issuer; the caller adds the issuer and extensions and
// signs it.
Certificate NewCertificate(const std::string& commonName, EVP_PKEY* subjectKey, long serial) {
  Certificate certificate(X509_new());
  Require(certificate != nullptr, "X509_new");
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Starts a minute in the past, so that a peer whose clock is slightly behind does not find the
  // certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidSeconds);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_pubkey(certificate.get(), subjectKey);
  return certificate;
}

// The context gives OpenSSL the certificates from which it derives key identifiers: "hash" uses
// the subject's public key, which must be set by then, and "keyid" uses the issuer's identifier.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  Require(extension != nullptr, "X509V3_EXT_conf_nid");
  X509_add_ext(certificate, extension, -1);
  // X509_add_ext stores a copy, so the original is still ours to free.
  X509_EXTENSION_free(extension);
}

void WritePem(const std::filesystem::path& file, const std::function<int(FILE*)>& write) {
  FILE* out = std::fopen(file.c_str(), "w");
  Require(out != nullptr, "cannot write a PEM file");
  const bool ok = write(out) == 1;
  // fclose comes first in the condition so that the file is closed even after a failed write. It
  // also reports data that could not be flushed.
  Require(std::fclose(out) == 0 && ok, "cannot write a PEM file");
}

}  // namespace

struct TestAuthority::Keys {
  Key key;
  Certificate certificate;
};

TestAuthority::TestAuthority(const std::string& name) : keys_(std::make_unique<Keys>()) {
  keys_->key.reset(EVP_EC_gen("P-256"));
  Require(keys_->key != nullptr, "EVP_EC_gen");
  keys_->certificate = NewCertificate(name, keys_->key.get(), 1);
  X509* ca = keys_->certificate.get();
  // The issuer equals the subject, which makes this a self-signed root.
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Needed before any server certificate is issued, because their authority key identifier is
  // taken from this one.
  AddExtension(ca, ca, NID_subject_key_identifier, "hash");
  Require(X509_sign(ca, keys_->key.get(), EVP_sha256()) > 0, "X509_sign");
}

TestAuthority::~TestAuthority() = default;

void TestAuthority::WriteCertificate(const std::filesystem::path& file) const {
  WritePem(file, [&](FILE* out) { return PEM_write_X509(out, keys_->certificate.get()); });
}

void TestAuthority::IssueServerCertificate(const std::string& subjectAltName,
                                           const std::filesystem::path& certificate,
                                           const std::filesystem::path& key) const {
  const Key serverKey(EVP_EC_gen("P-256"));
  Require(serverKey != nullptr, "EVP_EC_gen");
  // Shared by all authorities in the process and raised before use, so the first certificate
  // issued gets 101, apart from the CA's own 1.
  static long serial = 100;
  const Certificate server = NewCertificate("tds-standin", serverKey.get(), ++serial);
  X509* ca = keys_->certificate.get();
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca));
  AddExtension(server.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca, NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), ca, NID_authority_key_identifier, "keyid");
  AddExtension(server.get(), ca, NID_subject_alt_name, subjectAltName);
  // Signed with the CA's key, not the server's, so that a client trusting the CA can verify it.
  Require(X509_sign(server.get(), keys_->key.get(), EVP_sha256()) > 0, "X509_sign");
  WritePem(certificate, [&](FILE* out) { return PEM_write_X509(out, server.get()); });
  WritePem(key, [&](FILE* out) {
    // No cipher is given, so the key is written unencrypted and can be loaded without a password.
    return PEM_write_PrivateKey(out, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace torvane::support
