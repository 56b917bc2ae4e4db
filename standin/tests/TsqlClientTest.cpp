#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ClientProgram.h"
#include "standin/BackupFile.h"
#include "support/StandinProcess.h"

namespace torvane::standin::clients {
namespace {

using support::StandinOptions;
using support::StandinProcess;

// Copies the stream buffer whole, so spaces and line ends survive for exact comparison.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  // This order is not alphabetical, since model would then precede Torvane2k, so a sorted list
  // would fail.
  EXPECT_LT(master, torvane);
  EXPECT_LT(torvane, model);
  EXPECT_TRUE(Has(result, "DATABASE_NAME\tDATABASE_SIZE\tREMARKS")) << result.output;
  EXPECT_TRUE(Has(result, "(return status = 0)")) << result.output;

  const auto logins = server.events("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0]["user"], "sa");
  EXPECT_EQ(logins[0]["accepted"], true);
  EXPECT_EQ(logins[0]["tds_version"], "7.4");
  const auto batches = server.events("batch");
  ASSERT_EQ(batches.size(), 1u);
  // The client consumes the "go" line itself; the batch that reaches the server ends with the line
  // break before it.
  EXPECT_EQ(batches[0]["text"], "EXEC sp_databases\n");
}

TEST(TsqlClient, WrongPasswordIsRefusedAndNeverLogged) {
  StandinProcess server;
  const auto result = RunTsql(server.port(), "sa", "Secreto-Erroneo", "sp_databases\ngo\n");
  EXPECT_NE(result.exitCode, 0);
  EXPECT_TRUE(Has(result, "Msg 18456 (severity 14, state 1)")) << result.output;
  EXPECT_TRUE(Has(result, "Login failed for user 'sa'.")) << result.output;
  const auto logins = server.events("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0]["accepted"], false);
  // A refused login must end the session before the script is run, so no batch may be recorded.
  EXPECT_TRUE(server.events("batch").empty());
  // The log is read only after the disconnect event, so that the search covers everything up to
  // the end of the connection.
  ASSERT_TRUE(server.WaitForEvent("disconnect"));
  const std::string log = Slurp(server.eventLogPath());
  EXPECT_EQ(log.find("Secreto-Erroneo"), std::string::npos);
  // Goes further than the text search: no event may have a password field at all, whatever it
  // holds.
  for (const auto& event : server.events()) {
    EXPECT_FALSE(event.contains("password")) << event.dump();
  }
}

TEST(TsqlClient, UnknownDatabaseInTheLoginFailsWith4060Then18456) {
  StandinProcess server;
  // The last argument is the database requested in the login itself. The script holds no
  // statement, so both errors must come from logging in.
  const auto result = RunTsql(server.port(), "sistema", "Clave-sistema-1", "go\n", "Nada");
  EXPECT_NE(result.exitCode, 0);
  const auto first = result.output.find(
      "Msg 4060 (severity 11, state 1) from STANDIN Line 1:\n\t\"Cannot open database \"Nada\" "
      "requested by the login. The login failed.\"");
  const auto second = result.output.find("Login failed for user 'sistema'.");
  ASSERT_NE(first, std::string::npos) << result.output;
  ASSERT_NE(second, std::string::npos) << result.output;
  // The specific reason has to precede the general login failure, as the client prints messages in
  // the order they arrive.
  EXPECT_LT(first, second);
  EXPECT_EQ(server.events("login").at(0)["database"], "Nada");
}

TEST(TsqlClient, SecondBackupToTheSameFileAppendsASet) {
  StandinProcess server;
  const auto target = server.backupFolder() / "KOTA_Torvane_2026_12_18_1510.bak";
  const std::string backup =
      "BACKUP DATABASE [Torvane2k] TO DISK = N'" + target.string() + "'\ngo\n";
  // Each copy of the statement carries its own "go", so one login runs two batches. The "file 1"
  // and "file 2" in the messages are positions of the sets within the one backup file.
  const auto result = RunTsql(server.port(), "sa", "Clave-sa-1", backup + backup);
  EXPECT_TRUE(
      Has(result, "Processed 8 pages for database 'Torvane2k', file 'Torvane2k' on file 1."))
      << result.output;
  EXPECT_TRUE(
      Has(result, "Processed 8 pages for database 'Torvane2k', file 'Torvane2k' on file 2."))
      << result.output;
  EXPECT_TRUE(Has(result, "BACKUP DATABASE successfully processed 8 pages in ")) << result.output;
  // Counts the sets in the file itself, so the result does not rest on the server's messages.
  EXPECT_EQ(CountBackupSets(target), 2);
  const auto backups = server.events("backup");
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[1]["set"], 2);
  EXPECT_EQ(backups[1]["path"], target.string());
  EXPECT_EQ(backups[1]["database"], "Torvane2k");
}

TEST(TsqlClient, WithInitTheFileStartsAgain) {
  StandinProcess server;
  const auto target = server.backupFolder() / "init.bak";
  const std::string backup = "BACKUP DATABASE Torvane2k TO DISK = '" + target.string() + "'";
  // The first two backups leave two sets; the third, with INIT, discards them and writes its own,
  // leaving one. Plain appending would give three.
  RunTsql(server.port(), "sa", "Clave-sa-1",
          backup + "\ngo\n" + backup + "\ngo\n" + backup + " WITH INIT\ngo\n");
  EXPECT_EQ(CountBackupSets(target), 1);
}

// One failing statement and the messages it must produce, listed in the order they have to appear.
// A message may be just a fragment of the printed line.
struct FailureCase {
  const char* name;
  std::string statement;  // "{folder}" stands for the backup folder
  std::vector<std::string> messages;
};

class TsqlFailures : public ::testing::TestWithParam<FailureCase> {};

std::string Expand(std::string text, const std::string& folder) {
  // Starts again from the beginning after each replacement until no placeholder is left; 8 is the
  // length of "{folder}". The folder must not contain that text itself, or the loop would never
  // end.
  for (auto at = text.find("{folder}"); at != std::string::npos; at = text.find("{folder}")) {
    text.replace(at, 8, folder);
  }
  return text;
}

TEST_P(TsqlFailures, ReportSqlServersMessagesInOrder) {
  StandinProcess server;
  const std::string folder = server.backupFolder().string();
  const auto result =
      RunTsql(server.port(), "sa", "Clave-sa-1", Expand(GetParam().statement, folder) + "\ngo\n");
  // Holds where the last message was found; each next one must not start earlier. Zero lets the
  // first stand at the very start of the output.
  std::size_t previous = 0;
  for (const auto& message : GetParam().messages) {
    const auto at = result.output.find(Expand(message, folder));
    // The messages contain the placeholder too, so they are expanded with the same folder as the
    // statement before the search.
    ASSERT_NE(at, std::string::npos) << Expand(message, folder) << "\n" << result.output;
    EXPECT_GE(at, previous);
    previous = at;
  }
  EXPECT_TRUE(std::filesystem::is_empty(server.backupFolder()) ||
              std::filesystem::is_directory(server.backupFolder() / "sub"));
}

// Error 911 has state 11 from BACKUP but state 1 from USE. A missing parent folder gives operating
// system error 3, and a target that is itself a folder gives error 5. Backslashes in the statement
// come back as slashes in the device name. UnclosedQuote is matched only up to abc, because the
// line break added after the statement belongs to the open string as well.
INSTANTIATE_TEST_SUITE_P(
    Errors, TsqlFailures,
    ::testing::Values(
        FailureCase{"UnknownDatabase",
                    "BACKUP DATABASE [Nada] TO DISK = '{folder}/x.bak'",
                    {"Msg 911 (severity 16, state 11) from STANDIN Line 1:\n\t\"Database 'Nada' "
                     "does not exist. Make sure that the name is entered correctly.\"",
                     "Msg 3013 (severity 16, state 1) from STANDIN Line 1:\n\t\"BACKUP DATABASE "
                     "is terminating abnormally.\""}},
        FailureCase{"MissingFolderWithBackslashes",
                    "BACKUP DATABASE [Torvane2k] TO DISK = '{folder}\\falta\\KOTA.bak'",
                    {"Msg 3201 (severity 16, state 1) from STANDIN Line 1:\n\t\"Cannot open "
                     "backup device '{folder}/falta/KOTA.bak'. Operating system error 3(The "
                     "system cannot find the path specified.).\"",
                     "BACKUP DATABASE is terminating abnormally."}},
        FailureCase{"DeviceIsAFolder",
                    "BACKUP DATABASE [Torvane2k] TO DISK = '{folder}'",
                    {"Cannot open backup device '{folder}'. Operating system error 5(Access is "
                     "denied.).",
                     "BACKUP DATABASE is terminating abnormally."}},
        FailureCase{"UseUnknownDatabase",
                    "USE [Nada]",
                    {"Msg 911 (severity 16, state 1) from STANDIN Line 1:\n\t\"Database 'Nada' "
                     "does not exist. Make sure that the name is entered correctly.\""}},
        FailureCase{"UnknownProcedure",
                    "EXEC sp_who2",
                    {"Msg 2812 (severity 16, state 62) from STANDIN Line 1:\n\t\"Could not find "
                     "stored procedure 'sp_who2'.\""}},
        FailureCase{"SyntaxError",
                    "BACKUP DATABASE [Torvane2k] TO",
                    {"Msg 102 (severity 15, state 1) from STANDIN Line 1:\n\t\"Incorrect syntax "
                     "near 'TO'.\""}},
        FailureCase{"UnclosedQuote",
                    "BACKUP DATABASE [Torvane2k] TO DISK = 'abc",
                    {"Msg 105 (severity 15, state 1)",
                     "Unclosed quotation mark after the character string 'abc"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A path as written inside the SQL string, and the place where the backup must be found. The
// literal keeps SQL quoting, so a quote in it is doubled, while the expected path has it once.
struct PathCase {
  const char* name;
  std::string literal;   // "{folder}" as above
  std::string expected;  // relative to the backup folder
};

class TsqlBackupPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(TsqlBackupPaths, LandWhereSqlServerOnLinuxPutsThem) {
  StandinProcess server;
  // The server reports a missing folder as an error instead of creating it, so "sub" has to exist
  // before the backup runs.
  std::filesystem::create_directories(server.backupFolder() / "sub");
  const std::string literal = Expand(GetParam().literal, server.backupFolder().string());
  const auto result = RunTsql(server.port(), "sa", "Clave-sa-1",
                              "BACKUP DATABASE Torvane2k TO DISK = N'" + literal + "'\ngo\n");
  EXPECT_TRUE(Has(result, "on file 1.")) << result.output;
  // Looks for the set at the expected path on disk; the message alone would not show where the
  // file went.
  EXPECT_EQ(CountBackupSets(server.backupFolder() / GetParam().expected), 1);
}

// Backslashes act as folder separators, and a relative path starts from the backup folder:
// sub\rel.bak becomes sub/rel.bak below it.
INSTANTIATE_TEST_SUITE_P(
    Paths, TsqlBackupPaths,
    ::testing::Values(PathCase{"FolderEndingInBackslash", "{folder}\\KOTA.bak", "KOTA.bak"},
                      PathCase{"BackslashesThroughout", "{folder}\\sub\\KOTA.bak", "sub/KOTA.bak"},
                      PathCase{"Relative", "sub\\rel.bak", "sub/rel.bak"},
                      PathCase{"QuoteInName", "{folder}/o''k.bak", "o'k.bak"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace torvane::standin::clients

namespace torvane::standin::clients {
namespace {

TEST(StandinFixture, RawJsonConfigurationIsUsedAsGiven) {
  // The quote and semicolon in the password check that such characters pass unchanged from the
  // configuration and from the client. The size of 77 differs from the 8192 seen with the default
  // setup, so it must come from this JSON.
  StandinProcess server(
      nlohmann::json{{"server_name", "TORVSRV"},
                     {"accounts", {{{"user", "operador"}, {"password", "x'y;z"}}}},
                     {"databases", {{{"name", "Torvane_Prueba"}, {"size_kb", 77}}}}});
  EXPECT_EQ(server.serverAddress(), "127.0.0.1," + std::to_string(server.port()));
  // The user name is given in capitals although it is configured in small letters, so the login
  // also shows that case is ignored. The unknown sp_x is there to provoke an error message, which
  // carries the configured server name.
  const auto result = RunTsql(server.port(), "OPERADOR", "x'y;z", "sp_databases\ngo\nsp_x\ngo\n");
  EXPECT_TRUE(Has(result, "Torvane_Prueba\t77\tNULL")) << result.output;
  EXPECT_TRUE(Has(result, "from TORVSRV Line 1")) << result.output;
}

TEST(StandinFixture, AConfigurationMistakeStopsTheStart) {
  try {
    // The key is misspelt on purpose. The constructor must throw with the program's complaint in
    // its text; reaching FAIL means that the process started and the key was silently ignored.
    StandinProcess server(nlohmann::json{{"acounts", nlohmann::json::array()}});
    FAIL() << "started with a misspelt key";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("unknown key \"acounts\""), std::string::npos) << e.what();
  }
}

TEST(TsqlClient, AFileThatIsNoBackupIsNeitherAppendedToNorTouched) {
  StandinProcess server;
  const auto target = server.backupFolder() / "notas.txt";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // server opens the file.
  std::ofstream(target) << "no es una copia\n";
  const auto result =
      RunTsql(server.port(), "sa", "Clave-sa-1",
              "BACKUP DATABASE Torvane2k TO DISK = '" + target.string() + "'\ngo\n");
  EXPECT_TRUE(Has(result, "Msg 3241 (severity 16, state 0)")) << result.output;
  EXPECT_TRUE(Has(result, "The media family on device '" + target.string() +
                              "' is incorrectly formed. SQL Server cannot process this media "
                              "family."))
      << result.output;
  EXPECT_TRUE(Has(result, "BACKUP DATABASE is terminating abnormally.")) << result.output;
  // The error alone is not enough: the file must hold exactly its old text, neither emptied nor
  // extended.
  EXPECT_EQ(Slurp(target), "no es una copia\n");
}

}  // namespace
}  // namespace torvane::standin::clients
