#include <clocale>
#include <exception>
#include <string>

#include "backup/SystemClock.h"
#include "common/ApplicationName.h"
#include "common/ExitStatus.h"
#include "dbaccess/Logins.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "discovery/SystemApplicationFactory.h"
#include "settings/NumberLocale.h"
#include "settings/SystemRegistry.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "startup/ArgumentText.h"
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

  const auto registry = settings::CreateSystemRegistry();
  const settings::NumberLocale locale = settings::NumberLocale::FromUser();
  const settings::modRegistro registro(*registry, locale);
  const settings::UserSettings userSettings(*registry);
  dbaccess::OdbcConnectionFactory connections;
  const backup::SystemClock clock;
  const auto applications = discovery::MakeSystemApplicationFactory();
  const dbaccess::LoginSource logins = [] { return dbaccess::LoadLogins(); };

  try {
    win32dialog::frmConexionBaseDeDatos form(win32dialog::Win32DialogServices{
        registro, userSettings, connections, clock, logins, *applications, applicationName,
        TORVANE_APPLICATION_TITLE, argumentText});
    form.Form_Load();
    if (form.ProgramEnded()) return form.ExitStatus();
    return form.Run();
  } catch (const std::exception& failure) {
    // The system refused the window: there is no console to tell, so a box of its own.
    win32dialog::ShowMessageBox(nullptr, failure.what(), MessageIcon::Error, applicationName);
    return kExitCannotRun;
  }
}
