#include <gtest/gtest.h>

#include "ClientProgram.h"
#include "support/StandinProcess.h"

namespace torvane::standin::clients {
namespace {

using testsupport::StandinProcess;

TEST(TsqlClient, GoodLoginListsTheDatabasesInConfiguredOrder) {
  StandinProcess server;
  const auto result = RunTsql(server.port(), "sa", "Clave-sa-1", "EXEC sp_databases\ngo\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const auto master = result.output.find("master\t8192\tNULL");
  const auto torvane = result.output.find("Torvane2k\t8192\tNULL");
  const auto model = result.output.find("model\t8192\tNULL");
  ASSERT_NE(master, std::string::npos) << result.output;
  ASSERT_NE(torvane, std::string::npos) << result.output;
  ASSERT_NE(model, std::string::npos) << result.output;
  EXPECT_LT(master, torvane);
  EXPECT_LT(torvane, model);
  EXPECT_NE(result.output.find("(return status = 0)"), std::string::npos) << result.output;

  const auto logins = server.events("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0]["user"], "sa");
  EXPECT_EQ(logins[0]["accepted"], true);
}

}  // namespace
}  // namespace torvane::standin::clients
