#include "dbaccess/Logins.h"

#include <cstdlib>

#include "common/Failure.h"
#include "common/Wipe.h"
#include "dbaccess/CredentialsFile.h"
#include "dbaccess/LoginMessages.h"

namespace torvane::dbaccess {

namespace {

constexpr const char* kFolder = "torvane-copia";
constexpr const char* kFileName = "credenciales.ini";

std::optional<std::string> Set(const Environment& environment, const char* name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The file in its folder under a base folder; none without a base.
std::string Under(const std::string& base) {
#ifdef _WIN32
  constexpr const char* kSeparator = "\\";
#else
  constexpr const char* kSeparator = "/";
#endif
  return base.empty() ? std::string() : base + kSeparator + kFolder + kSeparator + kFileName;
}

// A default file that does not exist is no configuration; one that exists and cannot be used
// is refused like a named one, so that a login does not silently go without its password.
std::optional<std::string> ReadIfPresent(const std::string& path, CredentialsAccess access) {
  if (path.empty()) return std::nullopt;
  try {
    return ReadCredentialsFile(path, access);
  } catch (const Failure& failure) {
    if (failure.number() == kCredentialsNotFound) return std::nullopt;
    throw;
  }
}

// The file's text holds passwords: it is wiped once read.
Logins ParseAndWipe(std::string& text, Logins logins, const LoginOrigin& origin) {
  const WipeOnExit wipeText(text);
  return ParseCredentials(text, std::move(logins), origin);
}

}  // namespace

CredentialsLocations DefaultCredentialsLocations(const Environment& environment) {
  const auto value = [&](const char* name) { return Set(environment, name).value_or(""); };
#ifdef _WIN32
  return {Under(value("APPDATA")), Under(value("ProgramData"))};
#else
  std::string config = value("XDG_CONFIG_HOME");
  // The XDG rule: a relative value is ignored.
  if (config.empty() || config.front() != '/') {
    const std::string home = value("HOME");
    config = home.empty() ? std::string() : home + "/.config";
  }
  return {Under(config), Under("/etc")};
#endif
}

Logins LoadLoginsFrom(const Environment& environment, const CredentialsLocations& defaults) {
  const auto setting = [&](const char* name, const char* fallback) {
    const std::optional<std::string> value = Set(environment, name);
    return value ? *value : std::string(fallback);
  };
  const auto origin = [&](const char* user, const char* password) {
    const bool set = Set(environment, user) || Set(environment, password);
    return LoginOrigin{set ? LoginOriginKind::Variables : LoginOriginKind::BuiltIn, {}};
  };
  Logins logins{
      {setting("TORVANE_PRIMARY_USER", "sa"), setting("TORVANE_PRIMARY_PASSWORD", ""),
       origin("TORVANE_PRIMARY_USER", "TORVANE_PRIMARY_PASSWORD")},
      {setting("TORVANE_FALLBACK_USER", "sistema"), setting("TORVANE_FALLBACK_PASSWORD", ""),
       origin("TORVANE_FALLBACK_USER", "TORVANE_FALLBACK_PASSWORD")},
      {Set(environment, "TORVANE_ENCRYPT"), Set(environment, "TORVANE_TRUST_SERVER_CERTIFICATE"),
       Set(environment, "TORVANE_CA_FILE")},
      Set(environment, "TORVANE_VERIFY_BACKUP"),
  };
  if (const auto file = Set(environment, "TORVANE_CREDENTIALS")) {
    std::string text = ReadCredentialsFile(*file);
    return ParseAndWipe(text, std::move(logins), {LoginOriginKind::NamedFile, *file});
  }
  if (auto text = ReadIfPresent(defaults.perUser, CredentialsAccess::OwnerOnly)) {
    return ParseAndWipe(*text, std::move(logins), {LoginOriginKind::UserFile, defaults.perUser});
  }
  if (auto text = ReadIfPresent(defaults.machineWide, CredentialsAccess::RootAndGroup)) {
    return ParseAndWipe(*text, std::move(logins),
                        {LoginOriginKind::MachineFile, defaults.machineWide});
  }
  return logins;
}

Logins LoadLogins() {
  const Environment environment = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return LoadLoginsFrom(environment, DefaultCredentialsLocations(environment));
}

}  // namespace torvane::dbaccess
