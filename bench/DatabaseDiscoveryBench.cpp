// Database discovery against a server with 10,000 databases, against tsql running
// sp_databases on the same stand-in server: the handler called in a warm process, and the
// handler as a process of its own, as tsql is one.

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ChildProcess.h"
#include "Summary.h"
#include "TableRows.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "discovery/DatabaseDiscovery.h"
#include "support/StandinProcess.h"

namespace {

using torvane::bench::ChildCommand;
using torvane::bench::RunChild;
using torvane::bench::Summary;
using torvane::bench::TableRow;

constexpr const char* kPassword = "Clave-sa-1";
constexpr const char* kExpected = "Torvane2k";
constexpr int kDatabases = 10000;

// The dialog reduced to what the handler reads and writes; a message means the run failed.
class FieldsHost : public torvane::discovery::DatabaseDiscoveryHost {
 public:
  explicit FieldsHost(std::string server) : server_(std::move(server)) {}

  std::string database;
  std::string message;

  void SetPointer(torvane::Pointer) override {}
  void Repaint() override {}
  void DoEvents() override {}
  // Keeps only the latest message, which Discover prints when the field is wrong.
  void ShowMessage(const std::string& text, torvane::MessageIcon, const std::string&) override {
    message = text;
  }
  std::string ProviderText() override { return "Microsoft OLE DB Provider for SQL Server"; }
  std::string ServerText() override { return server_; }
  void SetDatabaseText(const std::string& text) override { database = text; }

 private:
  std::string server_;
};

bool Discover(const std::string& server, const torvane::dbaccess::LoginSource& logins) {
  torvane::dbaccess::OdbcConnectionFactory connections;
  FieldsHost host(server);
  torvane::discovery::FindApplicationDatabase(host, connections, logins, "torvane-copia");
  if (host.database == kExpected) return true;
  std::fprintf(stderr, "database discovery: field \"%s\", message \"%s\"\n", host.database.c_str(),
               host.message.c_str());
  return false;
}

std::string OwnPath() {
  std::vector<char> path(4096);
  // readlink adds no terminator, so the returned length sets the string's end. On failure the path
  // is empty, the exec then fails, and the first check of the child process stops the benchmark.
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : "";
}

void Expect(bool succeeded, const char* who) {
  if (succeeded) return;
  throw std::runtime_error(std::string(who) + " failed");
}

}  // namespace

int torvane::bench::RunBenchmark(int argc, char** argv) {
  // Upper-casing follows the user's locale, as in the program.
  std::setlocale(LC_ALL, "");
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) {
    return Discover(argv[2],
                    [] {
                      return torvane::dbaccess::Logins{{"sa", kPassword}, {"sistema", ""}};
                    })
               ? 0
               : 1;
  }
  const int runs = torvane::bench::RunsArgument(argc, argv, 10);

  torvane::support::StandinOptions options;
  options.databases = {{"master"}, {"tempdb"}, {"model"}, {"msdb"}};
  for (int i = static_cast<int>(options.databases.size()); i < kDatabases; ++i) {
    options.databases.push_back({i == kDatabases / 2 ? kExpected : "Datos" + std::to_string(i)});
  }
  torvane::support::StandinProcess standin(options);
  const std::string server = standin.serverAddress();
  const torvane::dbaccess::LoginSource logins = [] {
    return torvane::dbaccess::Logins{{"sa", kPassword}, {"sistema", ""}};
  };

  ChildCommand once;
  once.argv = {OwnPath(), "--once", server};
  once.errorFile = standin.directory() / "discovery-stderr.txt";
  ChildCommand tsql;
  tsql.argv = {torvane::bench::FindOnPath("tsql"),
               "-H",
               "127.0.0.1",
               "-p",
               std::to_string(standin.port()),
               "-U",
               "sa",
               "-P",
               kPassword};
  tsql.input = "sp_databases\ngo\n";
  tsql.errorFile = standin.directory() / "tsql-stderr.txt";

  Expect(Discover(server, logins), "database discovery");
  Expect(RunChild(once).exitStatus == 0, "database discovery in a process of its own");
  Expect(RunChild(tsql).exitStatus == 0, "tsql");

  std::vector<double> inProcess;
  std::vector<double> ownProcess;
  std::vector<double> peer;
  const std::function<void()> measurements[] = {
      [&] {
        const auto start = std::chrono::steady_clock::now();
        Expect(Discover(server, logins), "database discovery");
        inProcess.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
      },
      [&] {
        const auto process = RunChild(once);
        Expect(process.exitStatus == 0, "database discovery in a process of its own");
        ownProcess.push_back(process.wallMs);
      },
      [&] {
        const auto reference = RunChild(tsql);
        Expect(reference.exitStatus == 0, "tsql");
        peer.push_back(reference.wallMs);
      }};
  for (int run = 0; run < runs; ++run) {
    // Each run starts with another of the three, so a drift of the machine favours none.
    for (std::size_t i = 0; i < std::size(measurements); ++i) {
      measurements[(i + static_cast<std::size_t>(run)) % std::size(measurements)]();
    }
  }

  TableRow call;
  call.figure = "Database discovery, 10,000 databases (handler call, warm process)";
  call.unit = "ms";
  call.ours = Summary::Of(inProcess);
  call.peer = "tsql sp_databases";
  call.peerResult = Summary::Of(peer);
  // Warm, the handler has nothing to load and must keep up with tsql's whole process; its own
  // process adds the C++ runtime and the driver manager, which tsql does without.
  call.goal = 1.0;
  torvane::bench::AddTableRow(call);
  TableRow process = call;
  process.figure = "Database discovery, 10,000 databases (process of its own)";
  process.ours = Summary::Of(ownProcess);
  process.goal = 1.2;
  torvane::bench::AddTableRow(process);

  std::printf("Database discovery, %d databases (median of %d runs)\n\n", kDatabases, runs);
  std::printf("handler call %s ms   own process %s ms   tsql %s ms\n", call.ours.ToText().c_str(),
              process.ours.ToText().c_str(), call.peerResult.ToText().c_str());
  return 0;
}
