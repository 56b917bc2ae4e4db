#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "OdbcClient.h"
#include "support/StandinProcess.h"

namespace torvane::standin::clients {
namespace {

using support::StandinOptions;
using support::StandinProcess;

// Looks for a substring because the driver puts prefixes in front of its messages.
bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& text : texts) {
    if (text.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(OdbcClient, QueryTimeoutCancelsADelayedBackupAndLeavesNoFile) {
  StandinOptions options;
  // Thirty seconds against a query time-out of one, so the backup cannot finish before the client
  // gives up.
  options.backupDelayMs = 30000;
  StandinProcess server(options);
  OdbcClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect(server.port(), "sa", "Clave-sa-1").code));
  const auto target = server.backupFolder() / "cancelled.bak";

  const auto outcome =
      client.Execute("BACKUP DATABASE [Torvane2k] TO DISK = N'" + target.string() + "'", 1);

  EXPECT_EQ(outcome.code, SQL_ERROR);
  // HYT00 is the ODBC state for an expired time-out.
  EXPECT_TRUE(Contains(outcome.states, "HYT00")) << ::testing::PrintToString(outcome.messages);
  EXPECT_FALSE(std::filesystem::exists(target));
  // The check above covers the target's name; this one also covers a temporary file beside it.
  EXPECT_TRUE(std::filesystem::is_empty(server.backupFolder()));
  // On a time-out the driver sends a TDS attention, the protocol's cancel signal.
  EXPECT_EQ(server.events("attention").size(), 1u);
  const auto backups = server.events("backup");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0]["outcome"], "cancelled");
  // The connection survives the cancel.
  EXPECT_EQ(client.Execute("sp_databases").rows.size(), 3u);
}

}  // namespace
}  // namespace torvane::standin::clients

namespace torvane::standin::clients {
namespace {

TEST(OdbcClient, ManyConnectionsAtOnce) {
  StandinOptions options;
  options.answerDelayMs = 200;  // keeps every connection open while the others arrive
  StandinProcess server(options);
  constexpr int kClients = 12;
  // Sized in advance, so each thread writes its own element and no lock is needed.
  std::vector<std::size_t> rows(kClients, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    // The index is captured by value; by reference, a thread could see it after the loop had moved
    // on.
    threads.emplace_back([&, i] {
      OdbcClient client;
      // A failed connection leaves the count at 0, which the check after the joins reports from
      // the main thread.
      if (SQL_SUCCEEDED(client.Connect(server.port(), "sa", "Clave-sa-1").code)) {
        rows[static_cast<std::size_t>(i)] = client.Execute("EXEC sp_databases").rows.size();
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const auto count : rows) {
    EXPECT_EQ(count, 3u);
  }
  EXPECT_EQ(server.events("login").size(), static_cast<std::size_t>(kClients));
}

TEST(OdbcClient, SpDatabasesRowsAndNullRemarks) {
  StandinOptions options;
  options.databases = {{"master", 6016}, {"Torvane2k", 1234567}};
  StandinProcess server(options);
  OdbcClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect(server.port(), "sa", "Clave-sa-1").code));
  const auto outcome = client.Execute("  exec SP_DATABASES ; ");
  ASSERT_TRUE(SQL_SUCCEEDED(outcome.code)) << ::testing::PrintToString(outcome.messages);
  // Sizes compare as text because Execute fetches columns as strings; the last column is SQL NULL,
  // which it turns into "NULL".
  const std::vector<std::vector<std::string>> expected{{"master", "6016", "NULL"},
                                                       {"Torvane2k", "1234567", "NULL"}};
  EXPECT_EQ(outcome.rows, expected);
}

// One fault and its expected effect. The captureless lambdas in the table convert to the plain
// function pointer, and a queryTimeout of 0 sets no limit.
struct FaultCase {
  const char* name;
  void (*configure)(StandinOptions&);
  int queryTimeout;
  const char* disconnectReason;  // nullptr: the client stays connected
};

class OdbcFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OdbcFaults, FailTheStatementAndLeaveNoFile) {
  StandinOptions options;
  GetParam().configure(options);
  StandinProcess server(options);
  OdbcClient client;
  // The login must succeed even for CloseAfterLogin; the faults strike later, at the statement.
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect(server.port(), "sa", "Clave-sa-1").code));
  const auto target = server.backupFolder() / "fault.bak";
  const auto outcome = client.Execute(
      "BACKUP DATABASE [Torvane2k] TO DISK = N'" + target.string() + "'", GetParam().queryTimeout);
  EXPECT_EQ(outcome.code, SQL_ERROR);
  if (GetParam().disconnectReason != nullptr) {
    EXPECT_TRUE(server.WaitForEvent("disconnect", [](const nlohmann::json& event) {
      return event["reason"] == GetParam().disconnectReason;
    }));
  } else {
    EXPECT_TRUE(Contains(outcome.states, "HYT00")) << ::testing::PrintToString(outcome.states);
    EXPECT_EQ(server.events("attention").size(), 1u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(server.backupFolder()));
}

// In the first three cases the server hangs up, so no time-out is needed. AnswerSlowly keeps the
// connection open for 30 seconds, and the client ends the wait after one.
INSTANTIATE_TEST_SUITE_P(
    Faults, OdbcFaults,
    ::testing::Values(
        FaultCase{"CloseAfterLogin", [](StandinOptions& o) { o.closeAfterLogin = true; }, 0,
                  "fault: close after login"},
        FaultCase{"CloseBeforeAnswer", [](StandinOptions& o) { o.closeBeforeAnswer = true; }, 0,
                  "fault: close before answer"},
        FaultCase{"CloseMidBackup", [](StandinOptions& o) { o.closeMidBackup = true; }, 0,
                  "fault: close mid-backup"},
        FaultCase{"AnswerSlowly", [](StandinOptions& o) { o.answerDelayMs = 30000; }, 1, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

class OdbcLoginStalls : public ::testing::TestWithParam<void (*)(StandinOptions&)> {};

TEST_P(OdbcLoginStalls, EndAtTheClientsLoginTimeOut) {
  StandinOptions options;
  GetParam()(options);
  StandinProcess server(options);
  OdbcClient client;
  // The final argument is the login time-out in seconds; without it the stalled login could hold
  // the test far longer.
  const auto outcome = client.Connect(server.port(), "sa", "Clave-sa-1", "", 1);
  EXPECT_FALSE(SQL_SUCCEEDED(outcome.code));
  // Neither stall reaches the point where a login is recorded, yet the client's departure must
  // still be noticed.
  EXPECT_TRUE(server.events("login").empty());
  EXPECT_TRUE(server.WaitForEvent("disconnect"));
}

INSTANTIATE_TEST_SUITE_P(Stalls, OdbcLoginStalls,
                         ::testing::Values([](StandinOptions& o) { o.neverAnswer = true; },
                                           [](StandinOptions& o) { o.loginDelayMs = 30000; }));

TEST(OdbcClient, SigtermDuringABackupRemovesTheUnfinishedFile) {
  StandinOptions options;
  options.backupDelayMs = 60000;
  // The third value is the backup size, 4u << 20 or 4,194,304 bytes. With the 60-second delay, the
  // backup is still running when the server is stopped.
  options.databases = {{"Torvane2k", 8192, 4u << 20}};
  StandinProcess server(options);
  const auto target = server.backupFolder() / "stopped.bak";
  OdbcOutcome outcome;
  // Execute blocks until the server goes away, so it runs in a thread while this one watches the
  // folder and stops the server. The outcome is read after join.
  std::thread client([&] {
    OdbcClient odbc;
    if (SQL_SUCCEEDED(odbc.Connect(server.port(), "sa", "Clave-sa-1").code)) {
      outcome = odbc.Execute("BACKUP DATABASE [Torvane2k] TO DISK = N'" + target.string() + "'");
    }
  });
  ASSERT_TRUE(server.WaitForEvent("batch"));
  // The half-written set sits in a hidden file beside the target until the backup ends.
  bool writing = false;
  // Polls up to 500 times with 10 ms pauses, about five seconds, because the batch event can come
  // before the file exists.
  for (int i = 0; i < 500 && !writing; ++i) {
    writing = !std::filesystem::is_empty(server.backupFolder());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(writing);
  const int status = server.Stop();
  client.join();
  // Stop returns a wait status. A normal exit with code 0 shows that the process ended by itself
  // and was not killed by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(outcome.code, SQL_ERROR);
  EXPECT_TRUE(std::filesystem::is_empty(server.backupFolder()));
  const auto backups = server.events("backup");
  ASSERT_EQ(backups.size(), 1u);
  // Stopping the server is recorded as "aborted", unlike the "cancelled" of a client's time-out.
  EXPECT_EQ(backups[0]["outcome"], "aborted");
}

}  // namespace
}  // namespace torvane::standin::clients
