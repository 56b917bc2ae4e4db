#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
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
// window's own; at the first figure the operator presses Esc and closes the window.
struct Sampler {
  HWND window = nullptr;
  std::vector<std::string> captions;
  bool pressed = false;
};
Sampler* sampler = nullptr;

void CALLBACK Sample(HWND, UINT, UINT_PTR, DWORD) {
  const std::string caption = Caption(GetDlgItem(sampler->window, kMensaje));
  if (sampler->captions.empty() || sampler->captions.back() != caption) {
    sampler->captions.push_back(caption);
  }
  if (!sampler->pressed && caption != "...") {
    sampler->pressed = true;
    PostMessageW(sampler->window, WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessageW(sampler->window, WM_CLOSE, 0, 0);
  }
}

// The real window on the ODBC driver (Wine's odbc32, the host's FreeTDS) against a stand-in
// whose backup takes four seconds: the window keeps handling its messages, shows the
// server's figure in lblMensaje and takes no input until the statement has ended.
TEST(Win32BackupProgressTest, TheMessageLabelFollowsTheServersFigureAndTheWindowStaysOpen) {
  if (std::getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "sin DISPLAY: scripts/test-windows da una pantalla Xvfb";
  }
  support::StandinOptions options;
  options.backupDelayMs = 4000;
  support::StandinProcess standin(options);
  support::MemoryRegistry registry;
  const settings::NumberLocale locale = settings::NumberLocale::FromUser();
  const settings::modRegistro registro(registry, locale);
  const settings::UserSettings userSettings(registry);
  dbaccess::OdbcConnectionFactory connections;
  const support::FixedClock clock;
  NoServerList servers;
  frmConexionBaseDeDatos form(form::DialogServices{
      registro, userSettings, connections, clock,
      [] {
        return dbaccess::Logins{{"sa", "Clave-sa-1"}, {"sistema", "Clave-sistema-1"}};
      },
      servers, "torvane-copia", "torvane-copia", ""});
  Sampler seen;
  seen.window = OwnWindow();
  ASSERT_NE(seen.window, nullptr);
  sampler = &seen;
  startup::StartupHost& startup = form.Controller();
  startup.ApplyProvider("Microsoft OLE DB Provider for SQL Server");
  startup.SetServerText(standin.serverAddress());
  startup.SetDatabaseText("Torvane2k");
  startup.SetDestinationText(standin.backupFolder().string() + "/");
  // No success box to answer.
  startup.SetEjecucionAutomatica(true);
  ShowWindow(seen.window, SW_SHOW);
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &Sample);

  EXPECT_TRUE(form.Controller().cmdAceptar_Click());

  KillTimer(nullptr, timer);
  sampler = nullptr;
  EXPECT_TRUE(seen.pressed) << "a figure was shown while the backup ran";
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
  EXPECT_TRUE(IsWindow(seen.window)) << "Esc and the close were ignored during the run";
}

}  // namespace
}  // namespace torvane::win32dialog
