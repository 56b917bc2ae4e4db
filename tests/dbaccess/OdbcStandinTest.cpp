#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/OdbcConnection.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "support/StandinProcess.h"

namespace torvane::dbaccess {
namespace {

using support::StandinOptions;
using support::StandinProcess;

// Passwords that an unquoted ODBC string would split into further attributes.
const std::string kSaPassword = "Sa;Pw{d}=x";
// The outer blanks are part of the password, so trimming anywhere on the way would make the login
// fail.
const std::string kSistemaPassword = " sis;tema ";
const std::string kSource = "FreeTDS, SQL Server";

// Only Torvane2k is given a size; the listing test expects 8192 for the two databases without one.
StandinOptions Options() {
  StandinOptions options;
  options.accounts = {{"sa", kSaPassword}, {"sistema", kSistemaPassword}};
  options.databases = {{"master"}, {"Torvane2k", 16384}, {"Señal"}};
  return options;
}

// A double quote inside the value is doubled, so a"b becomes "a""b"; semicolons, braces and equals
// signs need nothing more once they are inside the quotes.
std::string Quoted(const std::string& value) {
  std::string quoted = "\"";
  for (const char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// Only the password is quoted: the server, database and user must hold no semicolon. An empty
// database leaves the attribute out altogether.
std::string ConnectionString(const std::string& server, const std::string& database,
                             const std::string& user, const std::string& password) {
  std::string text = "Provider=SQLOLEDB;Server=" + server + ";";
  if (!database.empty()) text += "Database=" + database + ";";
  return text + "UID=" + user + ";PWD=" + Quoted(password) + ";";
}

// The time-out tests pass 1 or 2 seconds here so that they need not wait for the usual limit.
OdbcSettings FreeTds(int loginTimeoutSeconds = kLoginTimeoutSeconds) {
  OdbcSettings settings;
  settings.driver = "FreeTDS";
  settings.loginTimeoutSeconds = loginTimeoutSeconds;
  return settings;
}

// Runs the operation, which must fail, and checks that no password shows in what it reports.
Failure FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    // Both passwords are looked for whichever one the operation used, in the description and in
    // the source.
    for (const std::string& secret : {kSaPassword, kSistemaPassword}) {
      EXPECT_EQ(failure.description().find(secret), std::string::npos) << failure.description();
      EXPECT_EQ(failure.source().find(secret), std::string::npos) << failure.source();
    }
    return failure;
  }
  // FAIL cannot be used in a function that returns a value. The test is marked as failed and goes
  // on with a blank Failure.
  ADD_FAILURE() << "no failure";
  return Failure(0, "", "");
}

class OdbcStandinTest : public ::testing::Test {
 protected:
  explicit OdbcStandinTest(StandinOptions options = Options()) : standin_(options) {}

  // The string and the mode must be set before Open, because an open connection refuses both.
  std::unique_ptr<OdbcConnection> Open(const std::string& database = "master",
                                       const std::string& user = "sa",
                                       const std::string& password = kSaPassword) {
    auto connection = std::make_unique<OdbcConnection>(FreeTds());
    connection->SetMode(1);
    connection->SetConnectionString(
        ConnectionString(standin_.serverAddress(), database, user, password));
    connection->SetCommandTimeout(2000);
    connection->Open();
    return connection;
  }

  // Nothing is escaped, so the name must hold no closing bracket and the path no single quote.
  std::string Backup(const std::string& database, const std::filesystem::path& target) {
    return "BACKUP DATABASE [" + database + "] TO DISK = N'" + target.string() + "'";
  }

  StandinProcess standin_;
};

TEST_F(OdbcStandinTest, ListsTheDatabasesWithNamesInAnyCaseNullsAndUtf8) {
  const auto connection = Open();
  EXPECT_NE(connection->State(), 0);
  const auto rows = connection->Execute("sp_databases");
  std::vector<std::string> names;
  std::vector<std::string> sizes;
  // The columns are asked for in lower, mixed and upper case on purpose. REMARKS is null in each
  // row and must come back as std::nullopt, not as an empty text.
  for (; !rows->Eof(); rows->MoveNext()) {
    names.push_back(rows->Field("database_name").value_or("<null>"));
    sizes.push_back(rows->Field("Database_Size").value_or("<null>"));
    EXPECT_EQ(rows->Field("REMARKS"), std::nullopt);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"master", "Torvane2k", "Señal"}));
  EXPECT_EQ(sizes, (std::vector<std::string>{"8192", "16384", "8192"}));
  rows->Close();
}

TEST_F(OdbcStandinTest, PassesBlanksAndSeparatorsInAPasswordThroughUnchanged) {
  const auto connection = Open("", "sistema", kSistemaPassword);
  EXPECT_NE(connection->State(), 0);
  // The login is recorded by another process, so the test waits for the event. The accepted flag
  // shows that the password arrived unchanged.
  EXPECT_TRUE(standin_.WaitForEvent("login", [](const auto& event) {
    return event.value("user", "") == "sistema" && event.value("accepted", false);
  }));
}

TEST(OdbcStandinTextTest, LogsInWithNonAsciiNamesAndPasswordsIntact) {
  StandinOptions options = Options();
  // Replaces the usual accounts, so that only a user name and password that arrive intact can log
  // in.
  options.accounts = {{"operación", "Contraseña€"}};
  StandinProcess standin(options);
  OdbcConnection connection(FreeTds());
  connection.SetConnectionString(
      ConnectionString(standin.serverAddress(), "Señal", "operación", "Contraseña€"));
  connection.Open();
  EXPECT_NE(connection.State(), 0);
  EXPECT_TRUE(standin.WaitForEvent("login", [](const auto& event) {
    return event.value("database", "") == "Señal" && event.value("accepted", false);
  }));
}

TEST_F(OdbcStandinTest, FindsTheInstalledDriverWhenNoneIsConfigured) {
  // Default settings name no driver, so Open has to find one among those installed.
  OdbcConnection connection{OdbcSettings{}};
  connection.SetConnectionString(ConnectionString(standin_.serverAddress(), "", "sa", kSaPassword));
  connection.Open();
  EXPECT_NE(connection.State(), 0);
}

// The connections of one factory share the driver manager's environment and its list of
// drivers: neither a refused login nor a connection dropped while another is open disturbs
// the next one.
TEST_F(OdbcStandinTest, TheConnectionsOfAFactoryShareOneEnvironment) {
  OdbcConnectionFactory factory{OdbcSettings{}};
  // Hands out an open connection or throws; in the second case the unopened connection is
  // destroyed on the way out.
  const auto connect = [&](const std::string& password) {
    auto connection = factory.CreateConnection();
    connection->SetConnectionString(ConnectionString(standin_.serverAddress(), "", "sa", password));
    connection->Open();
    return connection;
  };
  // A refusal comes first, so the logins after it show that the shared environment survived the
  // failure.
  const Failure refused = FailureOf([&] { connect(kSistemaPassword); });
  EXPECT_EQ(refused.number(), 18456) << refused.description();

  auto first = connect(kSaPassword);
  auto second = connect(kSaPassword);
  // Dropped while the second is open: if this released what they share, the query below would
  // fail.
  first.reset();
  const auto rows = second->Execute("sp_databases");
  EXPECT_FALSE(rows->Eof());
  second->Close();
  // Once both are closed or dropped, the factory must still be able to connect.
  EXPECT_NE(connect(kSaPassword)->State(), 0);
}

TEST_F(OdbcStandinTest, ARefusedLoginReportsTheServers18456) {
  // The password is a valid one, but of the other account, so the server itself must refuse the
  // pair.
  const Failure failure = FailureOf([&] { Open("master", "sa", kSistemaPassword); });
  EXPECT_EQ(failure.number(), 18456);
  EXPECT_EQ(failure.description(), "Login failed for user 'sa'.");
  EXPECT_EQ(failure.source(), kSource);
}

TEST_F(OdbcStandinTest, AnUnknownDatabaseAtLoginReports4060) {
  // User and password are right, so the database name is the only cause left for the refusal.
  const Failure failure = FailureOf([&] { Open("Nada"); });
  EXPECT_EQ(failure.number(), 4060);
  EXPECT_EQ(failure.description(),
            "Cannot open database \"Nada\" requested by the login. The login failed.");
  EXPECT_EQ(failure.source(), kSource);
}

TEST_F(OdbcStandinTest, ASuccessfulBackupWithItsMessagesIsNoFailure) {
  const auto connection = Open();
  const auto target = standin_.backupFolder() / "KOTA_Torvane_2026_12_18_1500.bak";
  const auto rows = connection->Execute(Backup("Torvane2k", target), -1);
  // The informational messages of a backup must become neither an error nor a row. The file on
  // disk and the recorded outcome show that the backup really ran.
  EXPECT_TRUE(rows->Eof());
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(standin_.WaitForEvent(
      "backup", [](const auto& event) { return event.value("outcome", "") == "completed"; }));
}

// The folder is a relative path; when it is empty, the file goes straight into the backup folder.
struct BackupFailureCase {
  std::string name;
  std::string database;
  std::string folder;  // inside the stand-in's own backup folder
  std::int32_t number;
  std::string descriptionStart;
};

class BackupFailureTest : public OdbcStandinTest,
                          public ::testing::WithParamInterface<BackupFailureCase> {};

TEST_P(BackupFailureTest, ReportsTheCauseRatherThanTheSummary) {
  const auto connection = Open();
  const auto target = standin_.backupFolder() / GetParam().folder / "KOTA.bak";
  const Failure failure =
      FailureOf([&] { connection->Execute(Backup(GetParam().database, target)); });
  EXPECT_EQ(failure.number(), GetParam().number);
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(failure.description().rfind(GetParam().descriptionStart, 0), 0u)
      << failure.description();
  EXPECT_EQ(failure.source(), kSource);
  // A failed statement must leave the connection open.
  EXPECT_NE(connection->State(), 0);
}

INSTANTIATE_TEST_SUITE_P(Causes, BackupFailureTest,
                         ::testing::Values(BackupFailureCase{"UnknownDatabase", "Nada", "", 911,
                                                             "Database 'Nada' does not exist."},
                                           BackupFailureCase{"MissingFolder", "Torvane2k",
                                                             "no/such/folder", 3201,
                                                             "Cannot open backup device '"}),
                         [](const auto& param) { return param.param.name; });

// A client that reads only the first result takes that progress for the outcome.
class LaterResultTest : public OdbcStandinTest {
 protected:
  // The helper is static because it runs before the base class exists.
  LaterResultTest() : OdbcStandinTest(WithErrorInALaterResult()) {}

  static StandinOptions WithErrorInALaterResult() {
    StandinOptions options = Options();
    options.backupErrorInLaterResult = true;
    return options;
  }
};

TEST_F(LaterResultTest, AnErrorAfterTheFirstResultStillFailsTheStatement) {
  const auto connection = Open();
  const auto target = standin_.backupFolder() / "no" / "such" / "folder" / "KOTA.bak";

  const Failure failure = FailureOf([&] { connection->Execute(Backup("Torvane2k", target)); });

  EXPECT_EQ(failure.number(), 3201);
}

// Closing is not repeatable: a second Close fails with the same number as a statement on the
// closed connection.
TEST_F(OdbcStandinTest, ClosingEndsTheConnectionAndLaterOperationsFailAsAdoDoes) {
  const auto connection = Open();
  connection->Close();
  EXPECT_EQ(connection->State(), 0);
  EXPECT_TRUE(standin_.WaitForEvent("disconnect"));
  EXPECT_EQ(FailureOf([&] { connection->Execute("sp_databases"); }).number(), kErrorObjectClosed);
  EXPECT_EQ(FailureOf([&] { connection->Close(); }).number(), kErrorObjectClosed);
}

TEST_F(OdbcStandinTest, AnOpenConnectionTakesNoNewStringOrMode) {
  const auto connection = Open();
  // Even an empty string is refused, since the state is what counts and not the value.
  EXPECT_EQ(FailureOf([&] { connection->SetConnectionString(""); }).number(), kErrorObjectOpen);
  EXPECT_EQ(FailureOf([&] { connection->SetMode(1); }).number(), kErrorObjectOpen);
  EXPECT_EQ(FailureOf([&] { connection->Open(); }).number(), kErrorObjectOpen);
}

TEST_F(OdbcStandinTest, DroppingAnOpenConnectionEndsIt) {
  // No Close is called: the destructor alone must log off, which the server's disconnect event
  // confirms.
  Open().reset();
  EXPECT_TRUE(standin_.WaitForEvent("disconnect"));
}

class ServerFormStandinTest : public OdbcStandinTest,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(ServerFormStandinTest, ReachesTheServerInEachForm) {
  OdbcConnection connection(FreeTds());
  const std::string server = GetParam() + std::to_string(standin_.port());
  connection.SetConnectionString(ConnectionString(server, "Torvane2k", "sa", kSaPassword));
  connection.Open();
  EXPECT_NE(connection.State(), 0);
}

// The forms cover a protocol prefix, the two names for the local machine, and blanks around both
// the address and the port.
INSTANTIATE_TEST_SUITE_P(Forms, ServerFormStandinTest,
                         ::testing::Values("127.0.0.1,", "tcp:127.0.0.1,", "(local),", ".,",
                                           " 127.0.0.1 , "));

class SlowBackupTest : public OdbcStandinTest {
 protected:
  static StandinOptions Slow() {
    StandinOptions options = Options();
    // Thirty seconds, far beyond the one second that the test allows, so the backup cannot finish
    // first.
    options.backupDelayMs = 30000;
    return options;
  }
  SlowBackupTest() : OdbcStandinTest(Slow()) {}
};

TEST_F(SlowBackupTest, AStatementTimeOutCancelsTheBackupOnTheServer) {
  const auto connection = Open();
  // Replaces the 2000 set by Open, and can do so on an open connection, unlike the string and the
  // mode.
  connection->SetCommandTimeout(1);
  const Failure failure = FailureOf(
      [&] { connection->Execute(Backup("Torvane2k", standin_.backupFolder() / "KOTA.bak")); });
  EXPECT_EQ(failure.number(), kErrorTimeout);
  EXPECT_EQ(failure.source(), kSource);
  // Attention is the TDS signal that cancels a running request. Without it the client would give
  // up while the server went on with the backup.
  EXPECT_TRUE(standin_.WaitForEvent("attention"));
  EXPECT_TRUE(standin_.WaitForEvent(
      "backup", [](const auto& event) { return event.value("outcome", "") == "cancelled"; }));
}

// Each row sets one of the two flags, so the link breaks at one known point.
struct CutCase {
  std::string name;
  bool beforeAnswer;
  bool midBackup;
};

class CutConnectionTest : public OdbcStandinTest, public ::testing::WithParamInterface<CutCase> {
 protected:
  static StandinOptions Cut() {
    StandinOptions options = Options();
    // GetParam is static and the framework sets the parameter before it constructs the fixture, so
    // it can be read while the base class is still waiting for its options.
    options.closeBeforeAnswer = GetParam().beforeAnswer;
    options.closeMidBackup = GetParam().midBackup;
    return options;
  }
  CutConnectionTest() : OdbcStandinTest(Cut()) {}
};

TEST_P(CutConnectionTest, ReportsTheBrokenLinkWithAdosNumber) {
  const auto connection = Open();
  const Failure failure = FailureOf(
      [&] { connection->Execute(Backup("Torvane2k", standin_.backupFolder() / "KOTA.bak")); });
  EXPECT_EQ(failure.number(), kErrorUnspecified);
  // The wording depends on where the link broke, so it need only be there; number and source are
  // fixed.
  EXPECT_FALSE(failure.description().empty());
  EXPECT_EQ(failure.source(), kSource);
}

INSTANTIATE_TEST_SUITE_P(Faults, CutConnectionTest,
                         ::testing::Values(CutCase{"BeforeTheAnswer", true, false},
                                           CutCase{"DuringTheBackup", false, true}),
                         [](const auto& param) { return param.param.name; });

TEST(OdbcUnreachableTest, AClosedPortReportsANegativeNumberAndLeavesTheConnectionClosed) {
  std::string server;
  {
    // Lives only for this block: its end stops the server, and the address kept in server then
    // leads to a port where nothing listens.
    StandinProcess gone;
    server = gone.serverAddress();
  }
  OdbcConnection connection(FreeTds());
  connection.SetConnectionString(ConnectionString(server, "master", "sa", kSaPassword));
  const Failure failure = FailureOf([&] { connection.Open(); });
  EXPECT_EQ(failure.number(), kErrorUnspecified);
  EXPECT_EQ(failure.description(),
            "Unable to connect: Adaptive Server is unavailable or does not exist");
  EXPECT_EQ(failure.source(), kSource);
  EXPECT_EQ(connection.State(), 0);
}

TEST(OdbcUnreachableTest, AServerThatNeverAnswersEndsTheAttemptAtTheLoginTimeOut) {
  StandinOptions options = Options();
  options.neverAnswer = true;
  StandinProcess silent(options);
  // One second as the login limit; the server accepts the connection and stays silent, so only
  // that limit can end the attempt.
  OdbcConnection connection(FreeTds(1));
  connection.SetConnectionString(
      ConnectionString(silent.serverAddress(), "master", "sa", kSaPassword));
  const Failure failure = FailureOf([&] { connection.Open(); });
  EXPECT_EQ(failure.number(), kErrorTimeout);
  EXPECT_EQ(connection.State(), 0);
}

// FreeTDS's time-out bounds each wait for the server, so an answer that comes one byte at a
// time would hold the login for minutes; the attempt as a whole ends at the limit.
TEST(OdbcUnreachableTest, AServerThatTricklesItsAnswerEndsTheAttemptAtTheLoginTimeOut) {
#ifdef _WIN32
  // The skip also returns from the test, so the rest does not run on Windows.
  GTEST_SKIP() << "Windows leaves the whole login to the driver's own time-out, and the driver "
                  "under Wine is FreeTDS, which bounds each read only";
#endif
  StandinOptions options = Options();
  // The gap of 300 ms is shorter than the limit of two seconds, so no single wait ever runs out
  // and only a limit on the whole attempt can end it.
  options.trickleLoginMs = 300;
  StandinProcess trickling(options);
  OdbcConnection connection(FreeTds(2));
  connection.SetConnectionString(
      ConnectionString(trickling.serverAddress(), "master", "sa", kSaPassword));
  // A steady clock, so that a change of the system time cannot falsify the measurement.
  const auto start = std::chrono::steady_clock::now();
  const Failure failure = FailureOf([&] { connection.Open(); });
  EXPECT_EQ(failure.number(), kErrorTimeout);
  EXPECT_EQ(failure.description(), kLoginTimeoutText);
  EXPECT_EQ(connection.State(), 0);
  // The whole answer takes over a minute to trickle through.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

struct ProviderCase {
  std::string name;
  std::string connectionString;
  std::int32_t number;
  std::string description;
  std::string source;
};

class ProviderTest : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderTest, FailsAsAdoDoesWhenItFindsNoProvider) {
  OdbcConnection connection(FreeTds());
  connection.SetConnectionString(GetParam().connectionString);
  const Failure failure = FailureOf([&] { connection.Open(); });
  EXPECT_EQ(failure.number(), GetParam().number);
  EXPECT_EQ(failure.description(), GetParam().description);
  EXPECT_EQ(failure.source(), GetParam().source);
  EXPECT_EQ(connection.State(), 0);
}

// The 40000 characters exceed the 32767 that ODBC's 16-bit length can express. In the malformed
// row the password is not quoted, so its semicolon splits it and leaves "tema " as an attribute
// without an equals sign; since that row uses a known password, FailureOf also checks that the
// message does not repeat it.
INSTANTIATE_TEST_SUITE_P(
    Strings, ProviderTest,
    ::testing::Values(
        ProviderCase{"Empty", "", kErrorUnspecified, kNoDefaultDriverText, kOdbcProviderSource},
        ProviderCase{"EmptyProvider", "Provider=;Server=127.0.0.1,1;UID=sistema;PWD=x;",
                     kErrorUnspecified, kNoDefaultDriverText, kOdbcProviderSource},
        ProviderCase{"OtherProvider",
                     "Provider=Microsoft.Jet.OLEDB.4.0;Server=127.0.0.1,1;UID=sa;PWD=x;",
                     kErrorProviderNotFound, kProviderNotFoundText, kAdoConnectionSource},
        ProviderCase{"TooLong",
                     "Provider=SQLOLEDB;Server=127.0.0.1,1;UID=sa;PWD=" + std::string(40000, 'x'),
                     kErrorUnspecified, kInvalidLengthText, "FreeTDS"},
        ProviderCase{"Malformed", "Provider=SQLOLEDB;Server=127.0.0.1,1;PWD=" + kSistemaPassword,
                     kErrorBadInitString, kBadInitStringText, kServiceComponentsSource}),
    [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace torvane::dbaccess
