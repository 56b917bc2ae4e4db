#include "settings/HiveLocations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace torvane::settings {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::filesystem::path HomeFolder() {
  const std::string home = Environment("HOME");
  if (!home.empty()) return home;
  // The entry lies in storage that a later lookup may overwrite, so its folder is copied into the
  // returned path.
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

std::filesystem::path MachineHivePath() {
  const std::string configured = Environment("TORVANE_MACHINE_HIVE");
  if (!configured.empty()) return configured;
  return "/var/lib/torvane2000/machine.reg";
}

std::filesystem::path UserHivePath() {
  const std::string configured = Environment("TORVANE_USER_HIVE");
  if (!configured.empty()) return configured;
  const std::filesystem::path configHome = Environment("XDG_CONFIG_HOME");
  const std::filesystem::path base =
      configHome.is_absolute() ? configHome : HomeFolder() / ".config";
  return base / "torvane2000" / "user.reg";
}

}  // namespace torvane::settings
