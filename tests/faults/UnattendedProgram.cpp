/*
 * Prepares the hive files and the environment for a run of the program, and reads back what the
 * run left behind. A test stores its values first, then Launch passes the hive paths to the child
 * through environment variables, and the reading calls look at the same files afterwards. Storing
 * and reading each open a hive of their own, so what a test reads after the run is not held over
 * from before it.
 */
#include "UnattendedProgram.h"

#include "settings/FileHive.h"
#include "settings/HiveText.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/LoopbackSsrpGuard.h"

namespace torvane::faults {

namespace fs = std::filesystem;

void UnattendedProgram::SetUp() {
  const auto unsafe = support::UnsafeSsrpTargets();
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the program is not started.
  ASSERT_FALSE(unsafe.has_value()) << "refusing to run server discovery: " << *unsafe;
}

void UnattendedProgram::Store(const std::string& server, const std::string& database,
                              const std::string& destination) const {
  settings::FileHive hive(machineHive, userHive);
  const settings::modRegistro registro(hive, settings::NumberLocale{});
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOProvider", kSqlServer);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOServer", server);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", database);
  settings::UserSettings(hive).SaveSetting(kApplication, "Configuracion", "Destino", destination);
  // The mark goes on last, since the hive writes above would drop it.
  WriteFile(machineHive, ReadFile(machineHive) + kUntouchedMark);
}

// Takes the application name because a copy of the program under another file name keeps its own
// per-user values; StoredDestination looks under kApplication alone.
void UnattendedProgram::StoreDestination(const std::string& application,
                                         const std::string& destination) const {
  settings::FileHive hive(machineHive, userHive);
  settings::UserSettings(hive).SaveSetting(application, "Configuracion", "Destino", destination);
}

std::string UnattendedProgram::Stored(const std::string& name) const {
  settings::FileHive hive(machineHive, userHive);
  const settings::modRegistro registro(hive, settings::NumberLocale{});
  return settings::ToText(registro.LeerValor(settings::kHkeyLocalMachine, kDataKey, name));
}

std::string UnattendedProgram::StoredDestination() const {
  settings::FileHive hive(machineHive, userHive);
  return settings::UserSettings(hive).GetSetting(kApplication, "Configuracion", "Destino");
}

std::map<std::string, std::string> UnattendedProgram::Environment(
    const std::map<std::string, std::string>& extra) const {
  // emplace leaves a key that is already present alone, so starting from extra lets a test's own
  // TORVANE_PRIMARY_USER win over "sa".
  std::map<std::string, std::string> environment = extra;
  environment.emplace("TORVANE_MACHINE_HIVE", machineHive.string());
  environment.emplace("TORVANE_USER_HIVE", userHive.string());
  environment.emplace("TORVANE_PRIMARY_USER", "sa");
  environment.emplace("TORVANE_PRIMARY_PASSWORD", "Clave-sa-1");
  environment.emplace("TORVANE_FALLBACK_USER", "sistema");
  environment.emplace("TORVANE_FALLBACK_PASSWORD", "Clave-sistema-1");
  return environment;
}

ProgramLaunch UnattendedProgram::Launch(const std::map<std::string, std::string>& extra,
                                        std::function<void()> inChild) const {
  // The program field stays empty, which means the program as built; a caller can still set it on
  // the returned launch.
  ProgramLaunch launch;
  launch.arguments = {kUnattended};
  launch.environment = Environment(extra);
  launch.inChild = std::move(inChild);
  return launch;
}

bool MachineHiveParses(const fs::path& hive) {
  // ReadFile gives empty text for a missing file, so ParseHive decides that case too.
  return settings::ParseHive(ReadFile(hive), "HKEY_LOCAL_MACHINE").has_value();
}

bool UserHiveParses(const fs::path& hive) {
  return settings::ParseHive(ReadFile(hive), "HKEY_CURRENT_USER").has_value();
}

}  // namespace torvane::faults
