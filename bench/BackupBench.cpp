// The unattended backup end to end against FreeTDS's bsqldb on the same stand-in server: the
// same logins, the same BACKUP statement; and the peak memory of the unattended run.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ChildProcess.h"
#include "Summary.h"
#include "TableRows.h"
#include "backup/BackupFile.h"
#include "backup/BackupStatement.h"
#include "backup/SystemClock.h"
#include "settings/FileHive.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/StandinProcess.h"

namespace {

namespace fs = std::filesystem;
using torvane::bench::ChildCommand;
using torvane::bench::ChildResult;
using torvane::bench::RunChild;
using torvane::bench::Summary;
using torvane::bench::TableRow;

constexpr const char* kPrimaryPassword = "Clave-sa-1";
constexpr const char* kFallbackPassword = "Clave-sistema-1";
constexpr const char* kRefusedPassword = "Clave-rechazada";
constexpr const char* kDatabase = "Torvane2k";

struct Workload {
  const char* name;
  int backupDelayMs;
  bool primaryRefused;
  // Server discovery's quiet time; none: the default settings, as an operator has them.
  std::optional<int> quietMs = std::nullopt;
  // Names that server discovery finds at start-up; 0: the stand-in's one server.
  int discoveredNames = 0;
};

// One SSRP answer lists at most this many instances, which keeps it under the largest UDP
// datagram.
constexpr int kInstancesPerServer = 500;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every run must have made exactly one backup, or the times compare failures.
void ExpectOneBackup(const fs::path& folder, const char* who, const ChildResult& result,
                     const fs::path& errorFile) {
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++files;
    fs::remove(entry.path());
  }
  if (result.exitStatus == 0 && files == 1) return;
  throw std::runtime_error(std::string(who) + ": exit status " + std::to_string(result.exitStatus) +
                           ", " + std::to_string(files) + " backup files\n" + ReadFile(errorFile));
}

class BackupBench {
 public:
  BackupBench(const Workload& workload, std::string program)
      : workload_(workload), standin_(Options(workload)), program_(std::move(program)) {
    fs::create_directories(hives_);
    torvane::settings::FileHive hive(hives_ / "machine.reg", hives_ / "user.reg");
    const torvane::settings::NumberLocale locale;
    const torvane::settings::modRegistro registro(hive, locale);
    const std::string key = "Software\\Torvane2000_001\\ConexionDatos";
    registro.EscribirValor(torvane::settings::kHkeyLocalMachine, key, "ADOProvider",
                           std::string("Microsoft OLE DB Provider for SQL Server"));
    registro.EscribirValor(torvane::settings::kHkeyLocalMachine, key, "ADOServer",
                           standin_.serverAddress());
    registro.EscribirValor(torvane::settings::kHkeyLocalMachine, key, "ADODataSource",
                           std::string(kDatabase));
    torvane::settings::UserSettings(hive).SaveSetting("torvane-copia", "Configuracion", "Destino",
                                                      Destination());
  }

  ChildResult RunOurs() const {
    const ChildCommand command = OurCommand();
    const ChildResult result = RunChild(command);
    ExpectOneBackup(standin_.backupFolder(), "torvane-copia", result, command.errorFile);
    return result;
  }

  ChildResult RunOursForMemory() const {
    const ChildCommand command = OurCommand();
    const ChildResult result = RunChildForMemory(command, TORVANE_MEMORY_LAUNCHER_PATH);
    ExpectOneBackup(standin_.backupFolder(), "torvane-copia", result, command.errorFile);
    return result;
  }

  ChildResult RunPeerForMemory() const {
    const ChildCommand command = BsqldbCommand("sa", kPrimaryPassword, Statement());
    const ChildResult result = RunChildForMemory(command, TORVANE_MEMORY_LAUNCHER_PATH);
    ExpectOneBackup(standin_.backupFolder(), "bsqldb", result, ErrorFile());
    return result;
  }

 private:
  ChildCommand OurCommand() const {
    ChildCommand command;
    command.argv = {program_, "EJECUCIONAUTOMATICA"};
    command.environment = {
        {"TORVANE_MACHINE_HIVE", (hives_ / "machine.reg").string()},
        {"TORVANE_USER_HIVE", (hives_ / "user.reg").string()},
        {"TORVANE_PRIMARY_USER", "sa"},
        {"TORVANE_PRIMARY_PASSWORD",
         workload_.primaryRefused ? kRefusedPassword : kPrimaryPassword},
        {"TORVANE_FALLBACK_USER", "sistema"},
        {"TORVANE_FALLBACK_PASSWORD", kFallbackPassword},
        {"TORVANE_SSRP_TARGETS", "127.0.0.1:" + std::to_string(standin_.ssrpPort())}};
    if (workload_.quietMs) {
      command.environment["TORVANE_SSRP_QUIET_MS"] = std::to_string(*workload_.quietMs);
    }
    command.errorFile = ErrorFile();
    return command;
  }

 public:
  // A script with bsqldb has no fallback of its own: it runs bsqldb again with the second
  // login when the first one fails, so both processes count.
  ChildResult RunPeer() const {
    const std::string statement = Statement();
    ChildResult total;
    if (workload_.primaryRefused) {
      const ChildResult refused = Bsqldb("sa", kRefusedPassword, statement);
      if (refused.exitStatus == 0) {
        throw std::runtime_error("bsqldb: the refused login was accepted");
      }
      total.wallMs = refused.wallMs;
      total.maxRssKb = refused.maxRssKb;
    }
    const ChildResult good = workload_.primaryRefused
                                 ? Bsqldb("sistema", kFallbackPassword, statement)
                                 : Bsqldb("sa", kPrimaryPassword, statement);
    ExpectOneBackup(standin_.backupFolder(), "bsqldb", good, ErrorFile());
    total.wallMs += good.wallMs;
    total.maxRssKb = std::max(total.maxRssKb, good.maxRssKb);
    total.exitStatus = good.exitStatus;
    return total;
  }

 private:
  static torvane::support::StandinOptions Options(const Workload& workload) {
    torvane::support::StandinOptions options;
    options.backupDelayMs = workload.backupDelayMs;
    for (int name = 0; name < workload.discoveredNames; name += kInstancesPerServer) {
      torvane::support::StandinSsrpServer server;
      server.name = "SRV" + std::to_string(name / kInstancesPerServer);
      server.instances.clear();
      for (int i = name; i < std::min(workload.discoveredNames, name + kInstancesPerServer); ++i) {
        server.instances.push_back("I" + std::to_string(i));
      }
      options.ssrpServers.push_back(std::move(server));
    }
    return options;
  }

  std::string Destination() const { return standin_.backupFolder().string() + "/"; }
  fs::path ErrorFile() const { return standin_.directory() / "child-stderr.txt"; }

  std::string Statement() const {
    const torvane::backup::SystemClock clock;
    return torvane::backup::BackupStatement(
        kDatabase,
        torvane::backup::TargetPath(Destination(), torvane::backup::BackupFileName(clock.Now())));
  }

  ChildResult Bsqldb(const std::string& user, const std::string& password,
                     const std::string& statement) const {
    return RunChild(BsqldbCommand(user, password, statement));
  }

  ChildCommand BsqldbCommand(const std::string& user, const std::string& password,
                             const std::string& statement) const {
    ChildCommand command;
    command.argv = {torvane::bench::FindOnPath("bsqldb"),
                    "-S",
                    "127.0.0.1:" + std::to_string(standin_.port()),
                    "-U",
                    user,
                    "-P",
                    password};
    command.input = statement + "\ngo\n";
    command.errorFile = ErrorFile();
    return command;
  }

  Workload workload_;
  torvane::support::StandinProcess standin_;
  std::string program_;
  fs::path hives_ = standin_.directory() / "hives";
};

// A bare Qt Widgets program on the platform an unattended run uses: what no Qt program
// can go below, beside bsqldb.
ChildResult RunToolkitFloor() {
  ChildCommand command;
  command.argv = {TORVANE_MINIMAL_DIALOG_PATH, "--exit"};
  command.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
  const ChildResult result = RunChild(command);
  if (result.exitStatus != 0) throw std::runtime_error("the minimal Qt dialog failed");
  return result;
}

std::vector<double> Field(const std::vector<ChildResult>& results, bool memory) {
  std::vector<double> values;
  for (const auto& result : results) {
    values.push_back(memory ? static_cast<double>(result.maxRssKb) / 1024.0 : result.wallMs);
  }
  return values;
}

// Our peak memory against a goal of its own, bsqldb's beside it.
void AddMemoryRow(const std::string& figure, const std::vector<ChildResult>& ours,
                  const std::vector<ChildResult>& peer, double goalMb) {
  TableRow memory;
  memory.figure = figure;
  memory.unit = "MB";
  memory.ours = Summary::Of(Field(ours, true));
  memory.peer = "bsqldb";
  memory.peerResult = Summary::Of(Field(peer, true));
  memory.goal = goalMb;
  memory.goalOnMedian = true;
  torvane::bench::AddTableRow(memory);
  std::printf("%-42s  torvane-copia %s MB   bsqldb %s MB\n", figure.c_str(),
              memory.ours.ToText().c_str(), memory.peerResult.ToText().c_str());
}

}  // namespace

int torvane::bench::RunBenchmark(int argc, char** argv) {
  const int runs = torvane::bench::RunsArgument(argc, argv, 10);
  // The default settings first: what a scheduler's run gets. The short quiet time shows that
  // it no longer changes an unattended run.
  const Workload workloads[] = {
      {"immediate backup (default settings)", 0, false},
      {"immediate backup, primary login refused (default settings)", 0, true},
      {"1 s backup (default settings)", 1000, false},
      {"1 s backup, primary login refused (default settings)", 1000, true},
      {"immediate backup (discovery's quiet time 10 ms)", 0, false, 10},
      {"immediate backup, primary login refused (discovery's quiet time 10 ms)", 0, true, 10},
      {"immediate backup, 32,767 names answering discovery (default settings)",
       0,
       false,
       {},
       32767}};

  std::printf("Unattended backup end to end against bsqldb (median of %d runs)\n\n", runs);
  for (const auto& workload : workloads) {
    BackupBench bench(workload, TORVANE_PROGRAM_PATH);
    const bool headline = &workload == &workloads[0];
    // A first pair that warms the page cache and the driver's files, not counted.
    bench.RunOurs();
    bench.RunPeer();
    if (workload.discoveredNames > 0) {
      // The names are what this workload is about; bsqldb lists none.
      std::vector<ChildResult> ours;
      std::vector<ChildResult> peer;
      for (int run = 0; run < runs; ++run) {
        ours.push_back(bench.RunOursForMemory());
        peer.push_back(bench.RunPeerForMemory());
      }
      AddMemoryRow(std::string("Peak RSS, unattended run, ") + workload.name, ours, peer, 10);
      continue;
    }
    std::vector<ChildResult> ours;
    std::vector<ChildResult> peer;
    std::vector<ChildResult> floor;
    for (int run = 0; run < runs; ++run) {
      // Alternating who goes first keeps a drift of the machine from favouring either.
      if (run % 2 == 0) {
        ours.push_back(bench.RunOurs());
        peer.push_back(bench.RunPeer());
      } else {
        peer.push_back(bench.RunPeer());
        ours.push_back(bench.RunOurs());
      }
      if (headline) floor.push_back(RunToolkitFloor());
    }
    TableRow row;
    row.figure = std::string("Unattended run, ") + workload.name;
    row.unit = "ms";
    row.ours = Summary::Of(Field(ours, false));
    row.peer = workload.primaryRefused ? "bsqldb ×2 (refused, then fallback)" : "bsqldb";
    row.peerResult = Summary::Of(Field(peer, false));
    row.goal = workload.backupDelayMs > 0 ? 1.05 : 1.5;
    torvane::bench::AddTableRow(row);
    std::printf("%-42s  torvane-copia %s ms   bsqldb %s ms\n", workload.name,
                row.ours.ToText().c_str(), row.peerResult.ToText().c_str());
    if (!headline) continue;

    TableRow toolkit;
    toolkit.figure = "Minimal Qt dialog offscreen, start to exit (the toolkit's floor)";
    toolkit.unit = "ms";
    toolkit.ours = Summary::Of(Field(floor, false));
    toolkit.peer = "bsqldb";
    toolkit.peerResult = row.peerResult;
    torvane::bench::AddTableRow(toolkit);
    std::printf("%-42s  minimal Qt dialog %s ms\n", "toolkit floor", toolkit.ours.ToText().c_str());

    // Apart from the timed runs: through the launcher, whose own time is no part of theirs.
    std::vector<ChildResult> ourMemory;
    std::vector<ChildResult> peerMemory;
    for (int run = 0; run < runs; ++run) {
      ourMemory.push_back(bench.RunOursForMemory());
      peerMemory.push_back(bench.RunPeerForMemory());
    }
    AddMemoryRow("Peak RSS, unattended run, immediate backup (default settings)", ourMemory,
                 peerMemory, 10);
  }
  return 0;
}
