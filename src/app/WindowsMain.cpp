#include <clocale>
#include <exception>
#include <string>

#include "app/SystemServices.h"
#include "backup/BackupMessages.h"
#include "common/ApplicationName.h"
#include "common/ExitStatus.h"
#include "startup/ArgumentText.h"
#include "startup/InformationRequest.h"
#include "win32dialog/Win32MessageBox.h"
#include "win32dialog/Win32Session.h"
#include "win32dialog/frmConexionBaseDeDatos.h"

// A program of the window subsystem; MinGW's start-up code calls main for it as for a console
// program.
int main() {
  using namespace torvane;
  std::setlocale(LC_ALL, "");
  const win32dialog::Win32Session session;

  const std::string applicationName = ApplicationName();
  const std::string argumentText = startup::CommandTail(win32dialog::CommandLine());

  if (const auto information = startup::InformationRequest(
          argumentText, applicationName, startup::InformationSurface::MessageBox)) {
    // A program of the window subsystem has no console to print to: the text in a box.
    win32dialog::ShowMessageBox(nullptr, *information, MessageIcon::Information, applicationName);
    return kExitSuccess;
  }
  // The window's thread may be the one stuck in the driver: a box of the watchdog's own.
  app::SystemServices systemServices([applicationName](const Failure& failure) {
    win32dialog::ShowMessageBox(nullptr, backup::ErrorReportText(failure), MessageIcon::Error,
                                applicationName);
  });
  systemServices.PrepareServerList();

  try {
    win32dialog::frmConexionBaseDeDatos window(
        systemServices.For(applicationName, TORVANE_APPLICATION_TITLE, argumentText));
    form::FormController& controller = window.Controller();
    controller.Form_Load();
    if (controller.ProgramEnded()) return controller.ExitStatus();
    return window.Run();
  } catch (const std::exception& failure) {
    // The system refused the window: there is no console to tell, so a box of its own.
    win32dialog::ShowMessageBox(nullptr, failure.what(), MessageIcon::Error, applicationName);
    return kExitCannotRun;
  }
}
