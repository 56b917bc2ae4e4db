#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/Watchdog.h"
#include "dbaccess/Logins.h"

namespace torvane::dbaccess {

// ADO's default connection time-out; without one FreeTDS waits close to ten minutes on a
// server that takes no connection.
inline constexpr int kLoginTimeoutSeconds = 15;
// ADO's default command time-out, for statements whose caller sets none.
inline constexpr int kDefaultCommandTimeoutSeconds = 30;
// How long past its own limit a driver call may still take before the program takes it for
// hung and ends. A login's attempt is ended by force at its limit (LoginDeadline), after
// which a driver returns in milliseconds; a statement's driver first cancels it with the
// server, which may take as long again as a slow answer.
inline constexpr int kLoginHangMarginSeconds = 10;
inline constexpr int kStatementHangMarginSeconds = 60;

// How the connections reach their ODBC driver.
struct OdbcSettings {
  // The driver to use in place of the first installed SQL Server driver.
  std::optional<std::string> driver;
  // Attributes in ODBC form added after the mapped ones (for instance encryption settings).
  std::string extraAttributes;
  int loginTimeoutSeconds = kLoginTimeoutSeconds;
  // The encryption settings as written, asked for when a connection opens so that a mistake
  // in them (or in the credentials file that holds them) is that connection's failure; none
  // is the default, "optional".
  std::function<EncryptionTexts()> encryption;
  // Reports a driver call that outlived its limit and the margin above, just before the
  // program ends (see Watchdog).
  HangReport hangReport;

  // From $TORVANE_ODBC_DRIVER and $TORVANE_ODBC_ATTRIBUTES; the encryption settings from where
  // the logins come from (LoadLogins).
  static OdbcSettings FromEnvironment();
};

}  // namespace torvane::dbaccess
