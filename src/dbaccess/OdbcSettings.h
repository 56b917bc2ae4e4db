#pragma once

#include <optional>
#include <string>

namespace torvane::dbaccess {

// ADO's default connection time-out; without one FreeTDS waits close to ten minutes on a
// server that takes no connection.
inline constexpr int kLoginTimeoutSeconds = 15;
// ADO's default command time-out, for statements whose caller sets none.
inline constexpr int kDefaultCommandTimeoutSeconds = 30;

// How the connections reach their ODBC driver.
struct OdbcSettings {
  // The driver to use in place of the first installed SQL Server driver.
  std::optional<std::string> driver;
  // Attributes in ODBC form added after the mapped ones (for instance encryption settings).
  std::string extraAttributes;
  int loginTimeoutSeconds = kLoginTimeoutSeconds;
  // The encryption settings as written, read when a connection opens so that a mistake in
  // them is that connection's failure (see ParseEncryptionSettings).
  std::optional<std::string> encrypt;
  std::optional<std::string> trustServerCertificate;
  std::optional<std::string> caFile;

  // From $TORVANE_ODBC_DRIVER, $TORVANE_ODBC_ATTRIBUTES, $TORVANE_ENCRYPT,
  // $TORVANE_TRUST_SERVER_CERTIFICATE and $TORVANE_CA_FILE.
  static OdbcSettings FromEnvironment();
};

}  // namespace torvane::dbaccess
