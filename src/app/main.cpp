#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/HeadlessForm.h"
#include "app/ProgramMessages.h"
#include "app/RunWatchdog.h"
#include "app/SystemServices.h"
#include "app/WindowModuleLoader.h"
#include "common/ApplicationName.h"
#include "common/CoreDumps.h"
#include "common/ExitStatus.h"
#include "common/Failure.h"
#include "common/StandardError.h"
#include "common/Watchdog.h"
#include "discovery/SsrpSettings.h"
#include "startup/ArgumentText.h"
#include "startup/InformationRequest.h"

namespace {

using namespace torvane;

// Only a session that names a display can have one; whether it opens is the window
// toolkit's to find out, when a window is due.
bool DisplayNamed() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int CannotRun(const std::string& applicationName, const std::string& line) {
  WriteToStandardError(applicationName, line, MessageIcon::Error);
  return kExitCannotRun;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything reads a password (the environment holds some from the start).
  ForbidCoreDumps();
  std::setlocale(LC_ALL, "");

  const std::string applicationName = ApplicationName();
  const std::string argumentText = startup::ArgumentText(argc, argv);
  if (const auto information = startup::InformationRequest(argumentText, applicationName,
                                                           startup::InformationSurface::Terminal)) {
    std::cout << *information << std::flush;
    return std::cout ? kExitSuccess : kExitCannotRun;
  }
  const bool displayNamed = DisplayNamed();
  const bool automatica = startup::IsEjecucionAutomatica(argumentText);
  if (!automatica && !displayNamed) return CannotRun(applicationName, app::kNoDisplay);

  if (const auto warning = discovery::SsrpSettingsWarning()) {
    WriteToStandardError(applicationName, *warning, MessageIcon::Warning);
  }
  app::SystemServices systemServices;
  const form::DialogServices services =
      systemServices.For(applicationName, TORVANE_APPLICATION_TITLE, argumentText);

  // The stored SQL Server provider makes start-up list the servers: the request goes out
  // first, and the answers come in while the rest loads. A run that ends without showing
  // the dialog never waits for them.
  systemServices.PrepareServerList();

  try {
    if (!automatica) {
      const auto status = app::LoadWindowModule().RunDialog(argv[0], services, nullptr);
      return status ? *status : CannotRun(applicationName, app::kUnreachableDisplay);
    }

    // A scheduler's run: the window toolkit is loaded only if a message must be shown on a
    // display, or if the stored values are incomplete and the dialog must be shown.
    // The run as a whole, beyond the driver calls' own watchdogs, up to its report: a message
    // box may then wait for the operator as long as it takes.
    std::optional<Watchdog> runWatchdog;
    runWatchdog.emplace(app::UnattendedRunLimit(), app::UnattendedRunHang(),
                        app::StandardErrorHangReport());
    app::HeadlessForm headless(
        services, [&](const std::string& text, MessageIcon icon, const std::string& title) {
          runWatchdog.reset();
          if (displayNamed) {
            try {
              if (app::LoadWindowModule().ShowMessage(argv[0], text, icon, title)) return;
            } catch (const Failure&) {
              // The report matters more than where it appears.
            }
          }
          WriteToStandardError(title, text, icon);
        });
    form::FormController& controller = headless.Controller();
    controller.Form_Load();
    runWatchdog.reset();
    if (controller.ProgramEnded()) return controller.ExitStatus();
    if (!displayNamed) return CannotRun(applicationName, app::kIncompleteValues);
    // The toolkit loads before the server list's answers are collected, so that its time
    // counts towards their wait.
    app::WindowModule& window = app::LoadWindowModule();
    const form::DialogState loaded = controller.State();
    const auto status = window.RunDialog(argv[0], services, &loaded);
    return status ? *status : CannotRun(applicationName, app::kIncompleteValues);
  } catch (const Failure& failure) {
    return CannotRun(applicationName,
                     std::string(app::kNoWindowModule) + " (" + failure.description() + ")");
  }
}
