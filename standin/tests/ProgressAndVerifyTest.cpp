#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientProgram.h"
#include "OdbcClient.h"
#include "standin/BackupFile.h"
#include "support/StandinProcess.h"

namespace torvane::standin::clients {
namespace {

using support::StandinOptions;
using support::StandinProcess;

// The command sits between two other columns, so in tsql's listing it has a tab on either side,
// which BackupPercents relies on.
constexpr const char* kRequests =
    "SELECT session_id, command, percent_complete FROM sys.dm_exec_requests";

// Builds the literal without doubling apostrophes, so the path must not contain any.
std::string Quoted(const std::filesystem::path& path) {
  return "N'" + path.string() + "'";
}

// The percent_complete of every BACKUP DATABASE row of a tsql listing (tab-separated).
std::vector<double> BackupPercents(const std::string& output) {
  std::vector<double> percents;
  const std::string marker = "\tBACKUP DATABASE\t";
  for (std::size_t at = output.find(marker); at != std::string::npos;
       at = output.find(marker, at + 1)) {
    // Reads the number right after the marker and stops at the first character that cannot belong
    // to it: "52\tBACKUP DATABASE\t37.5" gives 37.5.
    percents.push_back(std::strtod(output.c_str() + at + marker.size(), nullptr));
  }
  return percents;
}

TEST(ProgressAndVerify, ASlowBackupShowsInOtherSessionsWithARisingPercent) {
  StandinOptions options;
  // Must outlast the three queries below and the pause between them; with a much shorter delay the
  // backup could finish before the second reading.
  options.backupDelayMs = 3000;
  // A second login, used to show that it sees its own request but not the backup run by sa.
  options.accounts.push_back({"lector", "Clave-lector-1", false});
  StandinProcess server(options);
  std::thread backup([&] {
    RunTsql(server.port(), "sa", "Clave-sa-1",
            "BACKUP DATABASE Torvane2k TO DISK = " + Quoted(server.backupFolder() / "a.bak") +
                "\ngo\n");
  });
  // Waits until the server has logged the BACKUP batch, because a query sent straight after the
  // thread starts could arrive first and find no row. rfind with position 0 tests for a prefix.
  ASSERT_TRUE(server.WaitForEvent("batch", [](const auto& event) {
    return event["text"].template get<std::string>().rfind("BACKUP", 0) == 0;
  }));

  const auto first = RunTsql(server.port(), "sa", "Clave-sa-1", std::string(kRequests) + "\ngo\n");
  // Gives the percentage time to grow, so that the strict comparison of the two readings can hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const auto second = RunTsql(server.port(), "sa", "Clave-sa-1", std::string(kRequests) + "\ngo\n");
  const auto restricted =
      RunTsql(server.port(), "lector", "Clave-lector-1", std::string(kRequests) + "\ngo\n");
  // Joined before the checks on the output: a failed ASSERT returns at once, and destroying a
  // thread that is still joinable would end the whole program.
  backup.join();

  const auto before = BackupPercents(first.output);
  const auto after = BackupPercents(second.output);
  // Exactly one row is required, which also makes the [0] below valid.
  ASSERT_EQ(before.size(), 1u) << first.output;
  ASSERT_EQ(after.size(), 1u) << second.output;
  EXPECT_GT(after[0], before[0]);
  EXPECT_LT(after[0], 100.0);
  EXPECT_TRUE(Has(first, "\tSELECT\t0")) << "the view shows the request that reads it";
  EXPECT_TRUE(BackupPercents(restricted.output).empty()) << restricted.output;
  EXPECT_TRUE(Has(restricted, "\tSELECT\t0")) << restricted.output;
  // Runs after the join, when the client that sent the backup has already exited.
  const auto done = RunTsql(server.port(), "sa", "Clave-sa-1", std::string(kRequests) + "\ngo\n");
  EXPECT_TRUE(BackupPercents(done.output).empty()) << "a finished backup leaves the view";
}

TEST(ProgressAndVerify, AServerWithoutTheViewAnswersError208) {
  StandinOptions options;
  // With the view turned off the same query has to fail by name, as it would for an object that
  // does not exist.
  options.dynamicManagementViews = false;
  StandinProcess server(options);
  const auto result = RunTsql(server.port(), "sa", "Clave-sa-1", std::string(kRequests) + "\ngo\n");
  EXPECT_TRUE(Has(result, "Msg 208 (severity 16")) << result.output;
  EXPECT_TRUE(Has(result, "Invalid object name 'sys.dm_exec_requests'.")) << result.output;
}

// FreeTDS's ODBC driver hands over each STATS message as it arrives: SQLExecDirect returns
// with the first one while the server is still writing, and each SQLMoreResults with the next.
TEST(ProgressAndVerify, StatsMessagesReachTheDriverWhileTheBackupRuns) {
  StandinOptions options;
  options.backupDelayMs = 2000;
  StandinProcess server(options);
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version has to be set before a connection handle can be allocated from this
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  // Not const, because the ODBC call takes a pointer to non-const characters; the same goes for
  // the SQL text below.
  std::string connection = "DRIVER=FreeTDS;SERVER=127.0.0.1;PORT=" + std::to_string(server.port()) +
                           ";UID=sa;PWD=Clave-sa-1;TDS_Version=7.4;ClientCharset=UTF-8";
  ASSERT_TRUE(
      SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                                     SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
  std::string sql =
      "BACKUP DATABASE Torvane2k TO DISK = " + Quoted(server.backupFolder() / "s.bak") +
      " WITH STATS = 25";

  std::vector<std::string> messages;
  std::vector<bool> backupEnded;
  SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  // Each turn handles the messages of one result and then asks for the next. SQL_NO_DATA is the
  // normal end, and SQL_ERROR also stops the loop so that it cannot spin.
  while (rc != SQL_NO_DATA && rc != SQL_ERROR) {
    SQLCHAR state[6];
    SQLCHAR text[512];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Diagnostic records are numbered from 1, and the loop ends at the first call that returns no
    // further record.
    for (SQLSMALLINT i = 1; SQLGetDiagRec(SQL_HANDLE_STMT, statement, i, state, &native, text,
                                          sizeof text, &length) == SQL_SUCCESS;
         ++i) {
      if (native == 3211) {
        messages.emplace_back(reinterpret_cast<char*>(text));
        // Notes, at the moment each message is read, whether the server has already logged the end
        // of the backup. Checking after the loop would show true for all of them and prove nothing
        // about the timing.
        backupEnded.push_back(!server.events("backup").empty());
      }
    }
    rc = SQLMoreResults(statement);
  }
  // Handles are released from the inside out, and before the assertions, so a failed ASSERT does
  // not leave them open.
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);

  // STATS = 25 reports at 25, 50, 75 and 100, hence four messages.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_NE(messages[0].find("25 percent processed."), std::string::npos) << messages[0];
  EXPECT_NE(messages[3].find("100 percent processed."), std::string::npos) << messages[3];
  // The backup's event is written when it ends: the first three came before.
  EXPECT_EQ(backupEnded, (std::vector<bool>{false, false, false, true}));
}

// GoogleTest builds a new fixture object for each test, so every test starts its own server.
// Backup and Verify only compose SQL text; nothing runs until it is passed to Tsql.
class VerifyOnly : public ::testing::Test {
 protected:
  ProgramResult Tsql(const std::string& sql) {
    return RunTsql(server.port(), "sa", "Clave-sa-1", sql + "\ngo\n");
  }
  std::string Backup(const std::string& options = "") {
    return "BACKUP DATABASE Torvane2k TO DISK = " + Quoted(file) + options;
  }
  std::string Verify(const std::string& options = "") {
    return "RESTORE VERIFYONLY FROM DISK = " + Quoted(file) + options;
  }

  // Has to be declared before the path: members are initialized in declaration order, and the path
  // asks the server for its folder.
  StandinProcess server;
  std::filesystem::path file = server.backupFolder() / "v.bak";
};

TEST_F(VerifyOnly, ASetWrittenWithChecksumPassesUntilOneByteChanges) {
  Tsql(Backup(" WITH CHECKSUM"));
  const auto good = Tsql(Verify(" WITH CHECKSUM"));
  EXPECT_TRUE(Has(good, "The backup set on file 1 is valid.")) << good.output;

  // The intact set was verified first, so the errors below come from this damage and not from the
  // way the set was written.
  DamageBackupSet(file, ReadBackupSets(file).at(0));
  // The empty option matters: a set that carries checksums is verified against them even when the
  // statement does not ask for it.
  for (const std::string& options : {std::string(" WITH CHECKSUM"), std::string()}) {
    const auto damaged = Tsql(Verify(options));
    EXPECT_TRUE(Has(damaged, "Msg 3189 (severity 16")) << damaged.output;
    EXPECT_TRUE(Has(damaged, "Damage to the backup set was detected.")) << damaged.output;
    EXPECT_TRUE(Has(damaged, "Msg 3013 (severity 16")) << damaged.output;
    EXPECT_TRUE(Has(damaged, "VERIFY DATABASE is terminating abnormally.")) << damaged.output;
  }
  const auto unchecked = Tsql(Verify(" WITH NO_CHECKSUM"));
  EXPECT_TRUE(Has(unchecked, "is valid.")) << "without the checksum the damage goes unseen";
}

TEST_F(VerifyOnly, TheFileOptionPicksTheSetAndHeaderOnlyListsThem) {
  // Neither backup uses INIT or FORMAT, so the second is added after the first and the file holds
  // two sets.
  Tsql(Backup());
  Tsql(Backup(" WITH CHECKSUM"));

  const auto headers = Tsql("RESTORE HEADERONLY FROM DISK = " + Quoted(file));
  // The two rows differ in the second number, 1 and then 2, which follows the order of the
  // backups.
  EXPECT_TRUE(Has(headers, "\t1\t1\tTorvane2k\t")) << headers.output;
  EXPECT_TRUE(Has(headers, "\t1\t2\tTorvane2k\t")) << headers.output;
  const auto second = Tsql(Verify(" WITH FILE = 2, CHECKSUM"));
  EXPECT_TRUE(Has(second, "The backup set on file 2 is valid.")) << second.output;
  // Asking for CHECKSUM on a set that has none is an error, not a silent pass.
  const auto first = Tsql(Verify(" WITH FILE = 1, CHECKSUM"));
  EXPECT_TRUE(Has(first, "Msg 3187 (severity 16")) << "set 1 was written without checksums";
  // One past the last set, so the server must report the missing position instead of falling back
  // to another set.
  const auto third = Tsql(Verify(" WITH FILE = 3"));
  EXPECT_TRUE(Has(third, "Msg 4038 (severity 16")) << third.output;
  EXPECT_TRUE(Has(third, "Cannot find file ID 3 on device")) << third.output;
}

TEST_F(VerifyOnly, AFileThatIsNoBackupIsAnIncorrectlyFormedMediaFamily) {
  // The temporary stream is destroyed at the end of this statement, which closes the file, so the
  // text is on disk before the server opens it.
  std::ofstream(file) << "no es una copia\n";
  const auto result = Tsql(Verify());
  EXPECT_TRUE(Has(result, "Msg 3241 (severity 16, state 0)")) << result.output;
  EXPECT_TRUE(Has(result, "Msg 3013 (severity 16")) << result.output;
  // A path with no file behind it gets a different error, 3201, from a file that exists but holds
  // something else, 3241.
  const auto missing = RunTsql(
      server.port(), "sa", "Clave-sa-1",
      "RESTORE VERIFYONLY FROM DISK = " + Quoted(server.backupFolder() / "no-hay.bak") + "\ngo\n");
  EXPECT_TRUE(Has(missing, "Msg 3201 (severity 16")) << missing.output;
}

}  // namespace
}  // namespace torvane::standin::clients
