#include "dbaccess/Logins.h"

#include <cstdlib>

#include "dbaccess/CredentialsFile.h"

namespace torvane::dbaccess {

Logins LoadLoginsFrom(const Environment& environment) {
  const auto setting = [&](const char* name, const char* fallback) {
    const std::optional<std::string> value = environment(name);
    return value && !value->empty() ? *value : std::string(fallback);
  };
  Logins logins{
      {setting("TORVANE_PRIMARY_USER", "sa"), setting("TORVANE_PRIMARY_PASSWORD", "")},
      {setting("TORVANE_FALLBACK_USER", "sistema"), setting("TORVANE_FALLBACK_PASSWORD", "")},
  };
  if (const auto file = environment("TORVANE_CREDENTIALS"); file && !file->empty()) {
    logins = ParseCredentials(ReadCredentialsFile(*file), std::move(logins));
  }
  return logins;
}

Logins LoadLogins() {
  return LoadLoginsFrom([](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace torvane::dbaccess
