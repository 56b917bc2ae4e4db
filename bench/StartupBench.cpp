// Start-up until the dialog is shown, against a minimal Qt program with the same controls,
// both on an Xvfb display of the benchmark's own: the time from just before the process is
// forked until the X server maps its window.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ChildProcess.h"
#include "Summary.h"
#include "TableRows.h"
#include "WindowMapWatch.h"
#include "XvfbServer.h"
#include "discovery/SsrpSettings.h"
#include "settings/FileHive.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/StandinProcess.h"

namespace {

namespace fs = std::filesystem;
using torvane::bench::ChildCommand;
using torvane::bench::ChildProcess;
using torvane::bench::Summary;
using torvane::bench::TableRow;

constexpr const char* kTitle = "Torvane 2000 - Copia de seguridad de Base de Datos";
// Server discovery's short quiet time, beside the default one, in the start with stored values.
constexpr int kShortQuietMs = 10;

double TimeToWindow(const ChildCommand& command, torvane::bench::WindowMapWatch& watch) {
  ChildProcess child(command);
  const auto shown = watch.WaitForWindow(kTitle, std::chrono::seconds(20));
  child.Wait(SIGTERM);
  if (!shown) throw std::runtime_error(command.argv[0] + " showed no window");
  return std::chrono::duration<double, std::milli>(*shown - child.started()).count();
}

// The hives of a first start (empty), or those of an earlier run with the SQL Server
// provider, whose start-up then runs server discovery (with the quiet time given, or with the
// default settings).
std::map<std::string, std::string> ProgramEnvironment(
    const fs::path& hives, const torvane::support::StandinProcess* standin,
    std::optional<int> quietMs) {
  fs::create_directories(hives);
  std::map<std::string, std::string> environment{
      {"TORVANE_MACHINE_HIVE", (hives / "machine.reg").string()},
      {"TORVANE_USER_HIVE", (hives / "user.reg").string()}};
  if (standin == nullptr) return environment;
  torvane::settings::FileHive hive(hives / "machine.reg", hives / "user.reg");
  const torvane::settings::NumberLocale locale;
  const torvane::settings::modRegistro registro(hive, locale);
  const std::string key = "Software\\Torvane2000_001\\ConexionDatos";
  registro.EscribirValor(torvane::settings::kHkeyLocalMachine, key, "ADOProvider",
                         std::string("Microsoft OLE DB Provider for SQL Server"));
  registro.EscribirValor(torvane::settings::kHkeyLocalMachine, key, "ADOServer",
                         standin->serverAddress());
  registro.EscribirValor(torvane::settings::kHkeyLocalMachine, key, "ADODataSource",
                         std::string("Torvane2k"));
  torvane::settings::UserSettings(hive).SaveSetting("torvane-copia", "Configuracion", "Destino",
                                                    standin->backupFolder().string() + "/");
  environment["TORVANE_SSRP_TARGETS"] = "127.0.0.1:" + std::to_string(standin->ssrpPort());
  if (quietMs) environment["TORVANE_SSRP_QUIET_MS"] = std::to_string(*quietMs);
  return environment;
}

}  // namespace

int torvane::bench::RunBenchmark(int argc, char** argv) {
  const int runs = torvane::bench::RunsArgument(argc, argv, 10);

  torvane::bench::XvfbServer display;
  torvane::bench::WindowMapWatch watch(display.display());
  torvane::support::StandinProcess standin;

  const std::map<std::string, std::string> shared{{"DISPLAY", display.display()},
                                                  {"QT_QPA_PLATFORM", "xcb"}};
  ChildCommand peer;
  peer.argv = {TORVANE_MINIMAL_DIALOG_PATH};
  peer.environment = shared;

  struct Case {
    const char* name;
    ChildCommand command;
    // What the case waits for by design, on top of what the peer does: the quiet time that
    // server discovery waits after the last answer.
    double designWaitMs;
  };
  const double defaultQuietMs = static_cast<double>(torvane::discovery::kDefaultSsrpQuiet.count());
  const struct {
    const char* name;
    const char* folder;
    bool stored;
    std::optional<int> quietMs;
  } starts[] = {{"Start-up to the shown dialog, first start (nothing stored)", "first", false, {}},
                {"Start-up to the shown dialog, stored values (server discovery, default settings)",
                 "stored",
                 true,
                 {}},
                {"Start-up to the shown dialog, stored values (server discovery, quiet time 10 ms)",
                 "stored-short", true, kShortQuietMs}};
  std::vector<Case> cases;
  for (const auto& start : starts) {
    ChildCommand ours;
    ours.argv = {TORVANE_PROGRAM_PATH};
    ours.environment = ProgramEnvironment(standin.directory() / start.folder,
                                          start.stored ? &standin : nullptr, start.quietMs);
    ours.environment.insert(shared.begin(), shared.end());
    ours.errorFile = standin.directory() / "program-stderr.txt";
    const double wait = !start.stored   ? 0.0
                        : start.quietMs ? double(*start.quietMs)
                                        : defaultQuietMs;
    cases.push_back({start.name, ours, wait});
  }

  std::printf(
      "Start-up until the dialog is shown, against a minimal Qt dialog (Xvfb %s; median "
      "of %d runs)\n\n",
      display.display().c_str(), runs);
  for (const auto& [name, ours, designWaitMs] : cases) {
    // Fonts, the Qt plugins and the libraries come from the page cache for every counted run.
    TimeToWindow(ours, watch);
    TimeToWindow(peer, watch);
    std::vector<double> ourTimes;
    std::vector<double> peerTimes;
    for (int run = 0; run < runs; ++run) {
      if (run % 2 == 0) {
        ourTimes.push_back(TimeToWindow(ours, watch));
        peerTimes.push_back(TimeToWindow(peer, watch) + designWaitMs);
      } else {
        peerTimes.push_back(TimeToWindow(peer, watch) + designWaitMs);
        ourTimes.push_back(TimeToWindow(ours, watch));
      }
    }
    TableRow row;
    row.figure = name;
    row.unit = "ms";
    row.ours = Summary::Of(ourTimes);
    row.peer = designWaitMs > 0 ? "minimal Qt dialog + the quiet time" : "minimal Qt dialog";
    row.peerResult = Summary::Of(peerTimes);
    row.goal = 1.3;
    torvane::bench::AddTableRow(row);
    std::printf("%s: torvane-copia %s ms   minimal dialog %s ms\n", name, row.ours.ToText().c_str(),
                row.peerResult.ToText().c_str());
  }
  return 0;
}
