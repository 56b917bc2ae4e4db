#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "OdbcClient.h"
#include "support/StandinProcess.h"

namespace torvane::standin::clients {
namespace {

using testsupport::StandinOptions;
using testsupport::StandinProcess;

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
  options.backupDelayMs = 30000;
  StandinProcess server(options);
  OdbcClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect(server.port(), "sa", "Clave-sa-1").code));
  const auto target = server.backupFolder() / "cancelled.bak";

  const auto outcome =
      client.Execute("BACKUP DATABASE [Torvane2k] TO DISK = N'" + target.string() + "'", 1);

  EXPECT_EQ(outcome.code, SQL_ERROR);
  EXPECT_TRUE(Contains(outcome.states, "HYT00")) << ::testing::PrintToString(outcome.messages);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_empty(server.backupFolder()));
  EXPECT_EQ(server.events("attention").size(), 1u);
  const auto backups = server.events("backup");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0]["outcome"], "cancelled");
  // The connection survives the cancel.
  EXPECT_EQ(client.Execute("sp_databases").rows.size(), 3u);
}

}  // namespace
}  // namespace torvane::standin::clients
