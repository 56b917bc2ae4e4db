// clang-format off
#include "settings/WindowsHeader.h"
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include <clocale>
#include <string>

#include "app/ProgramMessages.h"
#include "backup/SystemClock.h"
#include "common/ApplicationName.h"
#include "dbaccess/Logins.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "dialog/SystemApplicationFactory.h"
#include "settings/NumberLocale.h"
#include "settings/SystemRegistry.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "startup/ArgumentText.h"
#include "win32dialog/Win32MessageBox.h"
#include "win32dialog/Win32Text.h"
#include "win32dialog/frmConexionBaseDeDatos.h"

namespace {

// The window cannot be had at all (the system refused it): told in a box of its own, since a
// program of the window subsystem has no console to write to.
int ReportStartFailure(const std::string& applicationName, const std::exception& failure) {
  torvane::win32dialog::ShowMessageBox(nullptr, failure.what(), torvane::MessageIcon::Error,
                                       applicationName);
  return torvane::app::kExitCannotRun;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  using namespace torvane;
  std::setlocale(LC_ALL, "");
  // The shell's folder dialog needs COM on the window's thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  const std::string applicationName = ApplicationName();
  // The command line as the system keeps it, quotes included: argv has lost them.
  const std::string argumentText = startup::CommandTail(win32dialog::Utf8(GetCommandLineW()));

  const auto registry = settings::CreateSystemRegistry();
  const settings::NumberLocale locale = settings::NumberLocale::FromUser();
  const settings::modRegistro registro(*registry, locale);
  const settings::UserSettings userSettings(*registry);
  dbaccess::OdbcConnectionFactory connections;
  const backup::SystemClock clock;
  const auto applications = discovery::MakeSystemApplicationFactory();
  const dbaccess::LoginSource logins = [] { return dbaccess::LoadLogins(); };

  int status = 0;
  try {
    win32dialog::frmConexionBaseDeDatos form(win32dialog::Win32DialogServices{
        registro, userSettings, connections, clock, logins, *applications, applicationName,
        TORVANE_APPLICATION_TITLE, argumentText});
    form.Form_Load();
    status = form.ProgramEnded() ? form.ExitStatus() : form.Run(showCommand);
  } catch (const std::exception& failure) {
    status = ReportStartFailure(applicationName, failure);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
