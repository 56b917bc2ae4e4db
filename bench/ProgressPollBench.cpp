// What the progress poll costs a 10-second backup: the same backup through the real ODBC
// stack against the same stand-in, with the poll beside it and without, alternating in one
// run. Two figures: the backup's wall time (start of the statement to the poll's end), and
// the processor time the poll adds, ours and the server's together, against the backup's time.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Summary.h"
#include "TableRows.h"
#include "backup/BackupStatement.h"
#include "backup/ProgressPoll.h"
#include "dbaccess/AdoConstants.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "support/StandinProcess.h"

namespace {

using torvane::bench::Summary;
using torvane::bench::TableRow;

constexpr int kBackupMs = 10000;
// Each case takes ten seconds; the median of a few says enough.
constexpr int kMaxRuns = 5;

double ProcessorMs(const rusage& usage) {
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double OwnProcessorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return ProcessorMs(usage);
}

// The stand-in's user and system time from /proc, in milliseconds.
double ServerProcessorMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) throw std::runtime_error("no stat for the stand-in");
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = close + 2; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += text[i];
    }
  }
  // Fields 14 and 15 of the whole line (utime, stime) are the 12th and 13th after the name.
  const double ticks = std::stod(fields.at(11)) + std::stod(fields.at(12));
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Sample {
  double wallMs = 0;
  double processorMs = 0;
  int figures = 0;
};

Sample Backup(const torvane::support::StandinProcess& standin, bool withPoll, int run) {
  const std::string connectionString = "Provider=SQLOLEDB;Server=" + standin.serverAddress() +
                                       ";Database=Torvane2k;UID=sa;PWD=Clave-sa-1;";
  torvane::dbaccess::OdbcConnectionFactory connections;
  const auto connection = connections.CreateConnection();
  connection->SetConnectionString(connectionString);
  connection->SetCommandTimeout(60);
  connection->Open();
  const std::string statement = torvane::backup::BackupStatement(
      "Torvane2k",
      (standin.backupFolder() / ("b" + std::to_string(run) + (withPoll ? "p" : "") + ".bak"))
          .string());

  Sample sample;
  const double processorBefore = OwnProcessorMs() + ServerProcessorMs(standin.pid());
  const auto started = std::chrono::steady_clock::now();
  {
    std::optional<torvane::backup::ProgressPoll> poll;
    if (withPoll) {
      poll.emplace(connections, connectionString, "Torvane2k",
                   [&sample](int) { ++sample.figures; });
    }
    connection->Execute(statement, torvane::dbaccess::kOptionUnspecified);
  }
  sample.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  sample.processorMs = OwnProcessorMs() + ServerProcessorMs(standin.pid()) - processorBefore;
  if (withPoll && sample.figures < 5) {
    throw std::runtime_error("the poll reported " + std::to_string(sample.figures) +
                             " figures in a 10 s backup");
  }
  return sample;
}

}  // namespace

int torvane::bench::RunBenchmark(int argc, char** argv) {
  const int runs = std::min(kMaxRuns, torvane::bench::RunsArgument(argc, argv, 3));
  torvane::support::StandinOptions options;
  options.backupDelayMs = kBackupMs;
  const torvane::support::StandinProcess standin(options);

  std::printf("Progress poll beside a 10 s backup (median of %d runs)\n\n", runs);
  std::vector<double> wallWith;
  std::vector<double> wallWithout;
  std::vector<double> added;
  for (int run = 0; run < runs; ++run) {
    // Alternating which goes first keeps a drift of the machine from favouring either.
    const bool pollFirst = run % 2 == 0;
    const Sample first = Backup(standin, pollFirst, run);
    const Sample second = Backup(standin, !pollFirst, run);
    const Sample& with = pollFirst ? first : second;
    const Sample& without = pollFirst ? second : first;
    wallWith.push_back(with.wallMs);
    wallWithout.push_back(without.wallMs);
    added.push_back(std::max(0.0, with.processorMs - without.processorMs));
  }

  TableRow wall;
  wall.figure = "10 s backup with the progress poll (wall time)";
  wall.unit = "ms";
  wall.ours = Summary::Of(wallWith);
  wall.peer = "the same backup without it";
  wall.peerResult = Summary::Of(wallWithout);
  wall.goal = 1.02;
  torvane::bench::AddTableRow(wall);
  std::printf("%-42s  with %s ms   without %s ms\n", "wall time", wall.ours.ToText().c_str(),
              wall.peerResult.ToText().c_str());

  // The processor time the poll adds, ours and the server's, as a share of the backup's time.
  TableRow processor;
  processor.figure = "Processor time the poll adds (ours and the server's) to a 10 s backup";
  processor.unit = "ms";
  processor.ours = Summary::Of(added);
  processor.peer = "the backup's time";
  processor.peerResult = Summary::Of(std::vector<double>(added.size(), kBackupMs));
  processor.goal = 0.02;
  torvane::bench::AddTableRow(processor);
  std::printf("%-42s  %s ms of %d ms\n", "processor time added", processor.ours.ToText().c_str(),
              kBackupMs);
  return 0;
}
