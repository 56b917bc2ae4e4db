#include <QApplication>
#include <QMessageBox>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/ProgramMessages.h"
#include "app/WindowModule.h"
#include "common/ExitStatus.h"
#include "common/StandardError.h"
#include "dialog/QtMessageBox.h"
#include "dialog/QtSpanishTexts.h"
#include "dialog/frmConexionBaseDeDatos.h"

namespace torvane::app {

namespace {

// The platform plugins that draw where nobody can see: the program treats them as no display.
bool Invisible(const QString& platform) {
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// While the toolkit looks for a display, its notes about the attempts (a display that does
// not answer, a missing plugin) are no news for the operator: the program says in one line
// what it means for the run. Its real errors still go out.
void QuietNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::cerr << message.toStdString() << std::endl;
  }
}

// Qt's own choice of platform (the variable, or Wayland before X in a Wayland session),
// followed by the offscreen platform: where no display opens, Qt then starts without one
// instead of ending the program with an abort, and the program sees that it has none.
void FallBackToNoDisplay() {
  QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
  if (platforms.isEmpty()) {
    const bool wayland = !qgetenv("WAYLAND_DISPLAY").isEmpty() ||
                         qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
    platforms = wayland ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("xcb");
  }
  qputenv("QT_QPA_PLATFORM", platforms + QByteArrayLiteral(";offscreen"));
}

// An X server that resets as its last client leaves can accept a connection made at that
// moment and never answer it, and the toolkit would wait for it for ever. Past this time the
// program writes what it would have written without a display and ends as it then would.
constexpr unsigned kDisplayPatienceSeconds = 30;

// What the program writes and how it ends when the display never answers; prepared before
// the wait, so that the signal handler only writes and exits.
struct NoAnswer {
  std::string text;
  int status = kExitCannotRun;
};
NoAnswer noAnswer;

extern "C" void DisplayNeverAnswered(int) {
  const ssize_t written = ::write(STDERR_FILENO, noAnswer.text.data(), noAnswer.text.size());
  static_cast<void>(written);
  ::_exit(noAnswer.status);
}

// The toolkit for one window's life, on a display a person can see, or none.
std::unique_ptr<QApplication> OpenDisplay(const std::string& programPath, NoAnswer ifNoAnswer) {
  // The command line is the program's own: Qt gets no option from it.
  static std::string name;
  static char* argv[2];
  static int argc;
  name = programPath;
  argv[0] = name.data();
  argv[1] = nullptr;
  argc = 1;
  FallBackToNoDisplay();
  const QtMessageHandler previous = qInstallMessageHandler(QuietNotes);
  noAnswer = std::move(ifNoAnswer);
  std::signal(SIGALRM, DisplayNeverAnswered);
  ::alarm(kDisplayPatienceSeconds);
  auto application = std::make_unique<QApplication>(argc, argv);
  ::alarm(0);
  std::signal(SIGALRM, SIG_DFL);
  qInstallMessageHandler(previous);
  if (Invisible(QGuiApplication::platformName())) return nullptr;
  dialog::InstallSpanishQtTexts(*application);
  return application;
}

class QtWindowModule final : public WindowModule {
 public:
  std::optional<int> RunDialog(const std::string& programPath, const form::DialogServices& services,
                               const form::DialogState* loaded) override {
    const std::string line = loaded != nullptr ? kIncompleteValues : kUnreachableDisplay;
    const auto application =
        OpenDisplay(programPath, {StandardErrorText(services.applicationName, line,
                                                    MessageIcon::Error, StandardErrorIsJournal()),
                                  kExitCannotRun});
    if (!application) return std::nullopt;
    dialog::frmConexionBaseDeDatos window(
        dialog::QtDialogServices{services, dialog::QtMessageBox()});
    form::FormController& controller = window.Controller();
    if (loaded != nullptr) {
      controller.TakeOver(*loaded);
    } else {
      controller.Form_Load();
      if (controller.ProgramEnded()) return controller.ExitStatus();
    }
    window.show();
    const int status = QApplication::exec();
    // A run that showed its error report never ends the program with success.
    return controller.FailureReported() ? kExitBackupFailed : status;
  }

  bool ShowMessage(const std::string& programPath, const std::string& text, MessageIcon icon,
                   const std::string& title) override {
    // Only an unattended run's failure is shown this way.
    const auto application = OpenDisplay(
        programPath,
        {StandardErrorText(title, text, icon, StandardErrorIsJournal()), kExitBackupFailed});
    if (!application) return false;
    dialog::QtMessageBox().Show(nullptr, text, icon, title);
    return true;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) WindowModule& torvane_window_module() {
  static QtWindowModule module;
  return module;
}

}  // namespace torvane::app
