#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Failure.h"

namespace torvane::dbaccess {

// How the connection is to be encrypted, in the terms an operator knows from Microsoft's
// drivers; each driver gets them in its own keywords.
enum class EncryptMode {
  Optional,   // encrypt the login, and everything when the server asks (the default)
  Mandatory,  // everything, or no connection
  Strict,     // TDS 8.0: TLS before anything else, the certificate always checked
  No,         // nothing the driver can leave out (Microsoft's drivers still protect the login)
};

struct EncryptionSettings {
  EncryptMode mode = EncryptMode::Optional;
  // Unset: the server's certificate is taken as it is unless a CA file is named, so that a
  // server with the self-signed certificate that SQL Server makes itself can be reached.
  std::optional<bool> trustServerCertificate;
  std::string caFile;  // empty: none

  // A CA file, or a refusal to trust the certificate as it is: the check that makes
  // encryption worth having against someone in the middle. It implies "mandatory", since a
  // connection left in clear would carry the login past the check.
  bool ChecksCertificate() const {
    return !caFile.empty() || !trustServerCertificate.value_or(true);
  }
  // The mode that is applied: "optional" becomes "mandatory" when the certificate is checked.
  EncryptMode EffectiveMode() const {
    return mode == EncryptMode::Optional && ChecksCertificate() ? EncryptMode::Mandatory : mode;
  }
};

// The settings as the operator writes them: "optional", "mandatory", "strict" or "no" (also
// "yes"/"true" and "false" as Microsoft's drivers take them, letter case ignored), "yes" or
// "no" for trusting the certificate, and a CA file's path; std::nullopt or empty for one that
// is not set. Raises a Failure naming the setting and its allowed values, or the two settings
// that contradict each other.
EncryptionSettings ParseEncryptionSettings(const std::optional<std::string>& mode,
                                           const std::optional<std::string>& trust,
                                           const std::optional<std::string>& caFile);

// The driver's keywords for the settings, values unquoted: FreeTDS's "Encryption", the
// "Encrypt" and "TrustServerCertificate" of Microsoft's drivers. FreeTDS's ODBC driver takes
// no certificate check from a connection string: that check goes through a server section of
// its configuration file (FreeTdsServerSection). Raises a Failure with a sentence for what the
// driver cannot do (strict before Driver 18, a CA file for Microsoft's drivers, which take the
// system's).
std::vector<std::pair<std::string, std::string>> EncryptionAttributes(
    const EncryptionSettings& settings, const std::string& driver);

// The setting's own word, for messages.
const char* EncryptModeName(EncryptMode mode);

// The failure of a connection whose encryption or certificate check the settings demand and
// the server did not pass: a server that cannot encrypt, a certificate that no named
// authority signed, or one made out for another host. Its description starts with
// kEncryptionFailedText and names the settings, its number is ADO's for a failed connection.
Failure EncryptionRefusal(const EncryptionSettings& settings, const Failure& driverFailure);
bool IsEncryptionRefusal(const Failure& failure);

}  // namespace torvane::dbaccess
