#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "startup/StartupHost.h"
#include "support/FixedClock.h"
#include "support/MemoryRegistry.h"
#include "support/StandinProcess.h"
#include "win32dialog/frmConexionBaseDeDatos.h"

// Last: windows.h renames the registry functions, which are also members of the fakes above.
#include <windows.h>

namespace torvane::win32dialog {
namespace {

constexpr int kMensaje = 112;  // lblMensaje's identifier, after cmdAceptar in tab order

class NoServerList : public discovery::ApplicationFactory {
 public:
  std::unique_ptr<discovery::Application> CreateApplication() override {
    throw Failure(429, "sin lista de servidores", "prueba");
  }
};

HWND OwnWindow() {
  for (HWND window = FindWindowW(L"frmConexionBaseDeDatos", nullptr); window != nullptr;
       window = FindWindowExW(nullptr, window, L"frmConexionBaseDeDatos", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return window;
  }
  return nullptr;
}

std::string Caption(HWND control) {
  char text[128] = {};
  GetWindowTextA(control, text, sizeof text);
  return text;
}

// What the window's thread saw of lblMensaje while the backup ran, sampled by a timer of the
// thread's own, which also answers the window's message boxes and does the operator's one
// action at the first figure.
struct Sampler {
  HWND window = nullptr;
  std::vector<std::string> captions;
  std::vector<std::string> boxes;
  std::function<void()> atFirstFigure;
};
Sampler* sampler = nullptr;

HWND OwnBox() {
  for (HWND box = FindWindowW(L"#32770", nullptr); box != nullptr;
       box = FindWindowExW(nullptr, box, L"#32770", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(box, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(box)) return box;
  }
  return nullptr;
}

void CALLBACK Sample(HWND, UINT, UINT_PTR, DWORD) {
  if (const HWND box = OwnBox()) {
    sampler->boxes.push_back(Caption(GetDlgItem(box, 0xFFFF)));
    SendMessageW(box, WM_COMMAND, IDOK, 0);
    return;
  }
  const std::string caption = Caption(GetDlgItem(sampler->window, kMensaje));
  if (sampler->captions.empty() || sampler->captions.back() != caption) {
    sampler->captions.push_back(caption);
  }
  if (sampler->atFirstFigure && caption != "...") std::exchange(sampler->atFirstFigure, nullptr)();
}

// The real window on the ODBC driver (Wine's odbc32, the host's FreeTDS) against a stand-in
// whose backup is slow, filled as start-up fills it, with a sampler on the window's thread.
class Win32BackupProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "sin DISPLAY: scripts/test-windows da una pantalla Xvfb";
    }
  }

  bool RunBackup(int backupMs, std::function<void()> atFirstFigure) {
    support::StandinOptions options;
    options.backupDelayMs = backupMs;
    standin = std::make_unique<support::StandinProcess>(options);
    form = std::make_unique<frmConexionBaseDeDatos>(form::DialogServices{
        registro, userSettings, connections, clock,
        [] {
          return dbaccess::Logins{{"sa", "Clave-sa-1"}, {"sistema", "Clave-sistema-1"}};
        },
        servers, "torvane-copia", "torvane-copia", ""});
    seen.window = OwnWindow();
    EXPECT_NE(seen.window, nullptr);
    seen.atFirstFigure = std::move(atFirstFigure);
    sampler = &seen;
    startup::StartupHost& startup = form->Controller();
    startup.ApplyProvider("Microsoft OLE DB Provider for SQL Server");
    startup.SetServerText(standin->serverAddress());
    startup.SetDatabaseText("Torvane2k");
    startup.SetDestinationText(standin->backupFolder().string() + "/");
    startup.SetEjecucionAutomatica(true);  // no success box
    ShowWindow(seen.window, SW_SHOW);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &Sample);
    const bool succeeded = form->Controller().cmdAceptar_Click();
    KillTimer(nullptr, timer);
    sampler = nullptr;
    return succeeded;
  }

  support::MemoryRegistry registry;
  settings::NumberLocale locale = settings::NumberLocale::FromUser();
  settings::modRegistro registro{registry, locale};
  settings::UserSettings userSettings{registry};
  dbaccess::OdbcConnectionFactory connections;
  support::FixedClock clock;
  NoServerList servers;
  std::unique_ptr<support::StandinProcess> standin;
  std::unique_ptr<frmConexionBaseDeDatos> form;
  Sampler seen;
};

// The window keeps handling its messages, shows the server's figure in lblMensaje and
// ignores a close while the statement runs.
TEST_F(Win32BackupProgressTest, TheMessageLabelFollowsTheServersFigureAndTheWindowStaysOpen) {
  bool closeTried = false;
  EXPECT_TRUE(RunBackup(4000, [&] {
    closeTried = true;
    SendMessageW(seen.window, WM_CLOSE, 0, 0);
  }));

  EXPECT_TRUE(closeTried) << "a figure was shown while the backup ran";
  const std::regex figure("Copia en curso: ([0-9]+) %");
  int previous = -1;
  int figures = 0;
  for (const std::string& caption : seen.captions) {
    if (caption == "...") continue;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(caption, match, figure)) << caption;
    EXPECT_GT(std::stoi(match[1]), previous);
    previous = std::stoi(match[1]);
    ++figures;
  }
  EXPECT_GE(figures, 2) << "about one a second for four seconds";
  EXPECT_EQ(Caption(GetDlgItem(seen.window, kMensaje)), "...");
  EXPECT_TRUE(IsWindow(seen.window)) << "the close was ignored during the run";
}

// Esc, through the dialog manager, is Cancelar: it stops the backup on the server.
TEST_F(Win32BackupProgressTest, EscDuringTheBackupCancelsIt) {
  EXPECT_FALSE(RunBackup(30000, [&] { PostMessageW(seen.window, WM_KEYDOWN, VK_ESCAPE, 1); }));

  ASSERT_EQ(seen.boxes.size(), 1u);
  EXPECT_NE(seen.boxes[0].find("Copia de base de datos cancelada por el operador"),
            std::string::npos)
      << seen.boxes[0];
  EXPECT_TRUE(IsWindow(seen.window));
  EXPECT_TRUE(standin->WaitForEvent("backup"));
  EXPECT_EQ(standin->events("backup").at(0).at("outcome"), "cancelled");
}

}  // namespace
}  // namespace torvane::win32dialog
