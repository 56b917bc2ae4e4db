// Server discovery against tds-standin's SSRP responder on loopback: how long until every
// server's name is in the list, how long until discovery gives the list back, and whether a
// name was missed; then the append of the largest list the server field can take.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "FixedNames.h"
#include "Summary.h"
#include "TableRows.h"
#include "common/Failure.h"
#include "discovery/ServerDiscovery.h"
#include "discovery/SsrpApplication.h"
#include "discovery/SsrpReply.h"
#include "discovery/SsrpSettings.h"
#include "discovery/UdpDatagramSocket.h"
#include "support/StandinProcess.h"

namespace {

using torvane::bench::FixedNames;
using Clock = std::chrono::steady_clock;
using torvane::discovery::Datagram;
using torvane::discovery::DatagramSocket;
using torvane::discovery::SsrpTarget;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Passes everything through and notes when the last reply that carried a name came in.
class TimedSocket : public DatagramSocket {
 public:
  // The caller's variable is held by reference and must outlive this socket. Discover declares it
  // before the application that takes the socket, so it is destroyed later.
  explicit TimedSocket(std::unique_ptr<DatagramSocket> inner, Clock::time_point& lastName)
      : inner_(std::move(inner)), lastName_(lastName) {}

  bool SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) override {
    return inner_->SendTo(target, datagram);
  }
  std::optional<Datagram> Receive(std::chrono::milliseconds timeout) override {
    auto datagram = inner_->Receive(timeout);
    // An empty result passes through untouched, so the code above sees the same time-outs as with
    // the bare socket.
    if (datagram) {
      const auto names = torvane::discovery::ParseSsrpReply(datagram->bytes);
      // Each reply with a name overwrites the time, so what remains at the end belongs to the last
      // one. Replies that do not parse or carry no name leave it alone.
      if (names && !names->empty()) lastName_ = Clock::now();
    }
    return datagram;
  }

 private:
  std::unique_ptr<DatagramSocket> inner_;
  Clock::time_point& lastName_;
};

struct Run {
  double lastNameMs = 0;
  double returnedMs = 0;
  std::size_t found = 0;
  std::size_t missed = 0;
};

// Runs one discovery and measures it from outside: TimedSocket supplies the moment of the last
// name, the return of ListAvailableSQLServers the end. The clock starts before the socket is
// opened, so opening it counts in both times.
Run Discover(const torvane::support::StandinProcess& standin, const std::set<std::string>& expected,
             torvane::discovery::SsrpSettings settings) {
  // The settings are a copy, so only the targets change here; the quiet and wait times stay those
  // the caller read from the environment.
  settings.targets = {SsrpTarget{{127, 0, 0, 1}, static_cast<std::uint16_t>(standin.ssrpPort())}};
  Clock::time_point lastName{};
  const auto start = Clock::now();
  torvane::discovery::SsrpApplication application(
      std::make_unique<TimedSocket>(torvane::discovery::OpenUdpDatagramSocket(), lastName),
      settings);
  const auto list = application.ListAvailableSQLServers();
  const auto returned = Clock::now();

  std::set<std::string> names;
  // The list counts from 1 and takes a 16-bit index. The set merges duplicates, so found counts
  // distinct names.
  for (int i = 1; i <= list->Count(); ++i) names.insert(list->Item(static_cast<std::int16_t>(i)));
  Run run;
  // An untouched time point means that no name came in; 0 is reported then instead of a
  // meaningless difference from the start.
  run.lastNameMs = lastName == Clock::time_point{} ? 0 : Ms(lastName - start);
  run.returnedMs = Ms(returned - start);
  run.found = names.size();
  // Missed is counted against the expected names and not derived from found: 50 names of which one
  // was not expected would give found 50 and still missed 1.
  run.missed = static_cast<std::size_t>(std::count_if(
      expected.begin(), expected.end(), [&](const auto& name) { return names.count(name) == 0; }));
  return run;
}

// Sorts its own copy, so the caller's series keeps its order for later use. It needs at least one
// value; an even count gives the upper of the two middle ones, so four values give the third
// smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A host that keeps the items in a plain vector and ignores the display calls, so the append
// timing holds no widget cost.
class VectorHost : public torvane::discovery::ServerDiscoveryHost {
 public:
  std::vector<std::string> items;
  void SetPointer(torvane::Pointer) override {}
  void Repaint() override {}
  void DoEvents() override {}
  void ShowMessage(const std::string&, torvane::MessageIcon, const std::string&) override {}
  int ProviderSelectedIndex() override { return 1; }
  void SetServidorLabelEnabled(bool) override {}
  void SetServidorEnabled(bool) override {}
  int ServerItemCount() override { return static_cast<int>(items.size()); }
  std::string ServerItem(int index) override { return items[static_cast<std::size_t>(index)]; }
  void AppendServerItems(const std::vector<std::string>& names) override {
    items.insert(items.end(), names.begin(), names.end());
  }
};

}  // namespace

// Returns 2 when the settings cannot be read, before anything is measured, and 1 when a name was
// missed or an append came out with the wrong length. Either of the latter still lets the
// remaining figures be measured and written.
int torvane::bench::RunBenchmark(int argc, char** argv) {
  const int runs = torvane::bench::RunsArgument(argc, argv, 5);
  torvane::discovery::SsrpSettings settings;
  try {
    settings = torvane::discovery::SsrpSettingsFromEnvironment();
  } catch (const torvane::Failure& failure) {
    std::fprintf(stderr, "%s\n", failure.description().c_str());
    return 2;
  }

  std::printf(
      "Server discovery on loopback (tds-standin SSRP, each server replies within 100 ms;\n"
      "quiet %lld ms, wait %lld ms; median of %d runs)\n\n",
      static_cast<long long>(settings.quiet.count()), static_cast<long long>(settings.wait.count()),
      runs);
  std::printf("%8s  %14s  %14s  %8s  %7s\n", "servers", "last name (ms)", "list back (ms)", "found",
              "missed");
  bool anyMissed = false;
  // A fixed seed repeats the same delays at every start of the program, so results stay
  // comparable. The three sizes draw from one sequence, so reordering them changes their delays.
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> delay(0, 99);
  for (const int servers : {1, 50, 1000}) {
    torvane::support::StandinOptions options;
    std::set<std::string> expected;
    for (int i = 0; i < servers; ++i) {
      const std::string name = "SRV" + std::to_string(i);
      options.ssrpServers.push_back({name, delay(random), {"MSSQLSERVER"}});
      expected.insert(name);
    }
    torvane::support::StandinProcess standin(options);
    std::vector<double> lastName;
    std::vector<double> returned;
    std::size_t found = static_cast<std::size_t>(servers);
    std::size_t missed = 0;
    for (int run = 0; run < runs; ++run) {
      const auto result = Discover(standin, expected, settings);
      lastName.push_back(result.lastNameMs);
      returned.push_back(result.returnedMs);
      // The worst run is kept, not the median: runs that find 50, 49 and 50 of 50 servers print
      // found 49 and missed 1.
      found = std::min(found, result.found);
      missed = std::max(missed, result.missed);
    }
    anyMissed = anyMissed || missed > 0;
    std::printf("%8d  %14.1f  %14.1f  %8zu  %7zu\n", servers, Median(lastName), Median(returned),
                found, missed);
    torvane::bench::TableRow row;
    row.figure = "Server discovery, " + std::to_string(servers) +
                 " answering (list back; last name at " +
                 torvane::bench::Summary::Of(lastName).ToText() + " ms, " + std::to_string(missed) +
                 " missed)";
    row.unit = "ms";
    row.ours = torvane::bench::Summary::Of(returned);
    torvane::bench::AddTableRow(row);
  }

  std::vector<std::string> names;
  // 32,767 is the largest value of a signed 16-bit index, the type that Discover passes to Item.
  for (int i = 0; i < 32767; ++i) names.push_back("SERVIDOR-" + std::to_string(i));
  std::vector<double> append;
  for (int run = 0; run < runs; ++run) {
    // A new host for each run makes every append start from an empty list; it is built before the
    // clock starts.
    VectorHost host;
    FixedNames applications(names);
    const auto start = Clock::now();
    torvane::discovery::ListServers(host, applications);
    append.push_back(Ms(Clock::now() - start));
    if (host.items.size() != names.size()) anyMissed = true;
  }
  std::printf("\nAppending 32,767 new names to the server list: %.1f ms (median)\n",
              Median(append));
  torvane::bench::TableRow row;
  row.figure = "Server list, appending 32,767 new names";
  row.unit = "ms";
  row.ours = torvane::bench::Summary::Of(append);
  torvane::bench::AddTableRow(row);
  return anyMissed ? 1 : 0;
}
