#include <gtest/gtest.h>

#include "ClientProgram.h"
#include "standin/BackupFile.h"
#include "support/StandinProcess.h"

namespace torvane::standin::clients {
namespace {

using support::StandinOptions;
using support::StandinProcess;

TEST(IsqlClient, SpDatabasesThroughTheOdbcDriver) {
  StandinOptions options;
  options.databases = {{"master", 6016}, {"TORV_A", 100}, {"torvane_prueba", 2048}};
  StandinProcess server(options);
  const auto result = RunIsql(server.port(), "sa", "Clave-sa-1", "sp_databases\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(Has(result, "| DATABASE_NAME")) << result.output;
  const auto first = result.output.find("| TORV_A");
  const auto last = result.output.find("| torvane_prueba");
  ASSERT_NE(first, std::string::npos) << result.output;
  ASSERT_NE(last, std::string::npos) << result.output;
  // Positions in the printed text stand in for the order of the rows.
  EXPECT_LT(first, last);
  EXPECT_TRUE(Has(result, "| 2048")) << result.output;
  EXPECT_TRUE(Has(result, "3 rows fetched")) << result.output;
}

TEST(IsqlClient, RefusedLoginAndUnknownDatabase) {
  StandinProcess server;
  const auto refused = RunIsql(server.port(), "sa", "mala", "sp_databases\n");
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_TRUE(Has(refused, "Login failed for user 'sa'.")) << refused.output;

  const auto unknown = RunIsql(server.port(), "sa", "Clave-sa-1", "sp_databases\n", "Nada");
  EXPECT_NE(unknown.exitCode, 0);
  EXPECT_TRUE(Has(unknown, "Cannot open database \"Nada\" requested by the login."))
      << unknown.output;

  // Other tests write Torvane2k; the name must be found whatever its case.
  const auto good = RunIsql(server.port(), "sa", "Clave-sa-1", "sp_databases\n", "torvane2k");
  EXPECT_EQ(good.exitCode, 0) << good.output;
  const auto logins = server.events("login");
  // The three isql runs follow one another, so the events are in the order of the calls.
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[0]["accepted"], false);
  EXPECT_EQ(logins[1]["accepted"], false);
  EXPECT_EQ(logins[2]["accepted"], true);
}

TEST(IsqlClient, BackupIntoAFolderGivenWithATrailingBackslash) {
  StandinProcess server;
  // Mixes a POSIX folder with a Windows separator: /tmp/x\KOTA.bak has to end up as KOTA.bak
  // inside /tmp/x.
  const std::string destination = server.backupFolder().string() + "\\";
  // The newline ends a statement for isql, so sending this text twice gives two batches.
  const std::string statement = "BACKUP DATABASE [Torvane2k] TO DISK = N'" + destination +
                                "KOTA_Torvane_2026_12_18_0905.bak'\n";
  const auto result = RunIsql(server.port(), "sa", "Clave-sa-1", statement + statement);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // Without INIT the second backup is appended to the first, which makes it set 2 of the same
  // file.
  EXPECT_TRUE(Has(result, "on file 2.")) << result.output;
  EXPECT_EQ(CountBackupSets(server.backupFolder() / "KOTA_Torvane_2026_12_18_0905.bak"), 2);
  const auto batches = server.events("batch");
  ASSERT_EQ(batches.size(), 2u);
  // The newline is cut off before comparing because isql does not send it; everything else must
  // arrive unchanged.
  EXPECT_EQ(batches[0]["text"], statement.substr(0, statement.size() - 1));
}

TEST(IsqlClient, MissingFolderIsError3201) {
  StandinProcess server;
  // The statement uses a backslash, while the expected message shows the path with the slash it
  // was turned into.
  const auto result =
      RunIsql(server.port(), "sa", "Clave-sa-1",
              "BACKUP DATABASE [Torvane2k] TO DISK = N'/nonexistent-standin\\KOTA.bak'\n");
  EXPECT_TRUE(Has(result,
                  "Cannot open backup device '/nonexistent-standin/KOTA.bak'. Operating "
                  "system error 3(The system cannot find the path specified.)."))
      << result.output;
  EXPECT_TRUE(Has(result, "BACKUP DATABASE is terminating abnormally.")) << result.output;
}

}  // namespace
}  // namespace torvane::standin::clients

namespace torvane::standin::clients {
namespace {

class IsqlTdsVersions : public ::testing::TestWithParam<const char*> {};

TEST_P(IsqlTdsVersions, LoginListAndBackUp) {
  StandinProcess server;
  // Built here and not by RunIsql, which fixes TDS_Version at 7.4.
  const std::string connection =
      "DRIVER=FreeTDS;SERVER=127.0.0.1," + std::to_string(server.port()) +
      ";UID=sa;PWD=Clave-sa-1;ClientCharset=UTF-8;TDS_Version=" + GetParam();
  const auto target = server.backupFolder() / "version.bak";
  const auto result =
      RunProgram({"isql", "-v", "-b", "-k", connection},
                 "sp_databases\nBACKUP DATABASE Torvane2k TO DISK = '" + target.string() + "'\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(Has(result, "3 rows fetched")) << result.output;
  // The folder belongs to a newly started server, so this is the first set in the file.
  EXPECT_TRUE(Has(result, "on file 1.")) << result.output;
  EXPECT_EQ(CountBackupSets(target), 1);
  // A client asking for 7.3 is recorded as 7.3B; the other versions are recorded as requested.
  EXPECT_EQ(server.events("login").at(0)["tds_version"],
            std::string(GetParam()) == "7.3" ? "7.3B" : std::string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Versions, IsqlTdsVersions, ::testing::Values("7.1", "7.2", "7.3", "7.4"));

}  // namespace
}  // namespace torvane::standin::clients
