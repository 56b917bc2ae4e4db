#pragma once

#include <cstdint>
#include <string>

#include "common/ExitStatus.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "startup/StartupHost.h"

namespace torvane::startup {

// The installation this build serves; it selects the registry key of the stored values.
inline constexpr std::uint8_t kNumeroDeInstalacion = 1;

struct StartupServices {
  const settings::modRegistro& registro;
  const settings::UserSettings& userSettings;
  std::string applicationName;
  std::string argumentText;
};

// The load handler of the dialog: fixes the installation's key path and heading, fills the
// fields from the stored values and, on the unattended word with complete values, runs the
// backup and ends the program. No failure leaves it.
void LoadForm(StartupHost& host, const StartupServices& services);

// The provider that LoadForm will apply, read as it reads it, for a program that starts
// server discovery ahead of it; empty text when none is stored.
std::string StoredProvider(const settings::modRegistro& registro);

}  // namespace torvane::startup
