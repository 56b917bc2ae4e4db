/*
 * Collects the settings from the environment, but leaves the encryption texts to a callback that
 * runs LoadLogins only when invoked.
 */
#include "dbaccess/OdbcSettings.h"

#include <cstdlib>

namespace torvane::dbaccess {

OdbcSettings OdbcSettings::FromEnvironment() {
  OdbcSettings settings;
  // An empty variable counts as unset.
  if (const char* driver = std::getenv("TORVANE_ODBC_DRIVER"); driver != nullptr && *driver) {
    settings.driver = driver;
  }
  if (const char* extra = std::getenv("TORVANE_ODBC_ATTRIBUTES"); extra != nullptr) {
    settings.extraAttributes = extra;
  }
  settings.encryption = [] { return LoadLogins().encryption; };
  return settings;
}

}  // namespace torvane::dbaccess
