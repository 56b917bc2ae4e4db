#include <QApplication>
#include <clocale>
#include <iostream>

#include "app/DisplayState.h"
#include "app/ProgramMessages.h"
#include "backup/SystemClock.h"
#include "common/ApplicationName.h"
#include "common/ExitStatus.h"
#include "common/StandardError.h"
#include "dbaccess/Logins.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "dialog/QtSpanishTexts.h"
#include "dialog/frmConexionBaseDeDatos.h"
#include "discovery/SystemApplicationFactory.h"
#include "settings/NumberLocale.h"
#include "settings/SystemRegistry.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "startup/ArgumentText.h"
#include "startup/FormLoad.h"
#include "startup/InformationRequest.h"

namespace {

// A scheduler mails or logs whatever an unattended run writes, so without a display only the
// program's own messages and Qt's real errors go out, not its notes about the environment.
void QuietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::cerr << message.toStdString() << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace torvane;
  std::setlocale(LC_ALL, "");

  const std::string applicationName = ApplicationName();
  const std::string argumentText = startup::ArgumentText(argc, argv);
  if (const auto information = startup::InformationRequest(argumentText, applicationName)) {
    std::cout << *information << std::flush;
    return std::cout ? kExitSuccess : kExitCannotRun;
  }
  const app::DisplayState display = app::CurrentDisplayState();
  const bool headless = display != app::DisplayState::Available;
  if (headless) {
    if (!startup::IsEjecucionAutomatica(argumentText)) {
      WriteToStandardError(applicationName, app::NoDisplayMessage(display), MessageIcon::Error);
      return kExitCannotRun;
    }
    // Nobody could see or answer a window: draw off screen and write messages out instead.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtNotes);
  }

  // The command line is this program's own: Qt gets no option from it.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);
  dialog::InstallSpanishQtTexts(application);

  const auto registry = settings::CreateSystemRegistry();
  const settings::NumberLocale locale = settings::NumberLocale::FromUser();
  const settings::modRegistro registro(*registry, locale);
  const settings::UserSettings userSettings(*registry);
  dbaccess::OdbcConnectionFactory connections;
  const backup::SystemClock clock;
  const auto applications = discovery::MakeSystemApplicationFactory();

  const dbaccess::LoginSource logins = [] { return dbaccess::LoadLogins(); };
  const auto messages =
      headless ? dialog::MessageOutput::StandardError : dialog::MessageOutput::Box;

  dialog::frmConexionBaseDeDatos form(dialog::QtDialogServices{
      registro, userSettings, connections, clock, logins, *applications, applicationName,
      TORVANE_APPLICATION_TITLE, argumentText, dialog::QtMessageBox(messages)});
  form.Form_Load();
  if (form.ProgramEnded()) return form.ExitStatus();
  if (headless) {
    WriteToStandardError(applicationName, app::kIncompleteValues, MessageIcon::Error);
    return kExitCannotRun;
  }
  form.show();
  const int status = application.exec();
  return form.FailureReported() ? kExitBackupFailed : status;
}
