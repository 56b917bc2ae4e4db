#include "dbaccess/OdbcSettings.h"

#include <cstdlib>

namespace torvane::dbaccess {

OdbcSettings OdbcSettings::FromEnvironment() {
  OdbcSettings settings;
  if (const char* driver = std::getenv("TORVANE_ODBC_DRIVER"); driver != nullptr && *driver) {
    settings.driver = driver;
  }
  if (const char* extra = std::getenv("TORVANE_ODBC_ATTRIBUTES"); extra != nullptr) {
    settings.extraAttributes = extra;
  }
  const auto text = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  settings.encrypt = text("TORVANE_ENCRYPT");
  settings.trustServerCertificate = text("TORVANE_TRUST_SERVER_CERTIFICATE");
  settings.caFile = text("TORVANE_CA_FILE");
  return settings;
}

}  // namespace torvane::dbaccess
