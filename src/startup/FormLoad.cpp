/*
 * Brings the dialog to its starting state through StartupHost: key path and heading first, then
 * the fields from the registry and the user settings, then the decision whether to run unattended.
 * The fields must be filled before that decision, which reads them back from the host. A Failure
 * in a guarded step skips only the rest of that step.
 */
#include "startup/FormLoad.h"

#include <cstdio>

#include "common/Failure.h"

#include "settings/StoredLayout.h"
#include "startup/ArgumentText.h"
#include "startup/StartupMessages.h"

namespace torvane::startup {

namespace {

// Every step from the pointer change on is abandoned on its own failure so that one bad
// stored value still leaves the others loaded. Only the program's own failures are such a
// step's: anything else (memory run out) is no bad value and ends start-up.
template <class Step>
void Guarded(Step step) {
  try {
    step();
  } catch (const Failure&) {
  }
}

std::string ThreeDigits(std::uint8_t number) {
  // Room for the widest uint8_t: 255 takes three digits and the terminator. 1 becomes "001".
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(number));
  return digits;
}

std::string InstallationKey(std::uint8_t numero) {
  std::string clave = settings::layout::kBaseKey;
  if (numero != 0) clave += "_" + ThreeDigits(numero);
  return clave;
}

}  // namespace

void LoadForm(StartupHost& host, const StartupServices& services) {
  std::string clave = settings::layout::kBaseKey;
  host.SetClaveRegistro(clave);
  const std::uint8_t numero = kNumeroDeInstalacion;
  host.SetNumeroDeInstalacion(numero);
  if (numero != 0) {
    clave = InstallationKey(numero);
    host.SetClaveRegistro(clave);
  }
  if (numero != 0) {
    host.SetInstalacionCaption(host.InstalacionCaption() + kInstallationMark +
                               std::to_string(numero) + ")");
    host.RepaintInstalacion();
  }

  const std::string conexion = settings::layout::ConnectionKeyPath(clave);
  // Called inside the guarded steps, so a failed read also skips the setter around it and the
  // field keeps the text it had.
  const auto stored = [&](const char* name) {
    return settings::ToText(
        services.registro.LeerValor(settings::kHkeyLocalMachine, conexion, name));
  };

  Guarded([&] { host.SetApplicationPointer(Pointer::Busy); });
  Guarded([&] { host.DoEvents(); });
  Guarded([&] { host.ApplyProvider(stored(settings::layout::kProviderValue)); });
  Guarded([&] { host.SetServerText(stored(settings::layout::kServerValue)); });
  Guarded([&] {
    host.SetDestinationText(services.userSettings.GetSetting(services.applicationName,
                                                             settings::layout::kDestinationSection,
                                                             settings::layout::kDestinationKey));
  });
  Guarded([&] { host.SetDatabaseText(stored(settings::layout::kDatabaseValue)); });

  bool ended = false;
  Guarded([&] {
    const bool automatica = IsEjecucionAutomatica(services.argumentText);
    host.SetEjecucionAutomatica(automatica);
    if (!automatica) return;
    const std::string servidor = host.ServerText();
    const std::string destino = host.DestinationText();
    const std::string baseDeDatos = host.DatabaseText();
    // With one of the three empty no backup runs and the pointer is restored below, while the
    // automatic flag stays set.
    if (servidor.empty() || destino.empty() || baseDeDatos.empty()) return;
    const bool succeeded = host.RunBackup();
    // Set before the call, so that LoadForm returns without touching the pointer when EndProgram
    // itself returns. A Failure out of RunBackup leaves it false and the load finishes normally.
    ended = true;
    host.EndProgram(succeeded ? kExitSuccess : kExitBackupFailed);
  });
  if (ended) return;

  Guarded([&] { host.SetApplicationPointer(Pointer::Default); });
}

// Shares InstallationKey with LoadForm so that both read the same key; for installation 1 the
// suffix is "_001".
std::string StoredProvider(const settings::modRegistro& registro) {
  try {
    return settings::ToText(registro.LeerValor(
        settings::kHkeyLocalMachine,
        settings::layout::ConnectionKeyPath(InstallationKey(kNumeroDeInstalacion)),
        settings::layout::kProviderValue));
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace torvane::startup
