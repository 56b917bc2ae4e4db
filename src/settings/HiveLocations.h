#pragma once

#include <filesystem>

namespace torvane::settings {

// Where the hive files live: HKEY_LOCAL_MACHINE in $TORVANE_MACHINE_HIVE, by default
// /var/lib/torvane2000/machine.reg; HKEY_CURRENT_USER in $TORVANE_USER_HIVE, by default
// torvane2000/user.reg in the user's configuration folder ($XDG_CONFIG_HOME, or ~/.config
// when that is unset or not an absolute path).
std::filesystem::path MachineHivePath();
std::filesystem::path UserHivePath();

// The user's home: $HOME, or the password database's entry when that is unset.
std::filesystem::path HomeFolder();

}  // namespace torvane::settings
