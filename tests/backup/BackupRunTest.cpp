/*
 * Drives BackupRun through scripted doubles and checks what it shows, logs, sends to the server
 * and stores in the registry. A test first adjusts the fixture's fields, scripts failures or rows
 * on the connections, then calls Run() and compares the recorded calls. Connection calls carry the
 * number of their attempt, so "1:" is the first login and "2:" the fallback. The run expected here
 * saves the destination, loads the logins, connects, backs up, stores three values and then shows
 * one message. Tests about order across the doubles need ShareOneLog() before Run().
 */
#include "backup/BackupRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "LoggingRegistry.h"
#include "support/CallOrder.h"
#include "support/FixedClock.h"
#include "support/MemoryRegistry.h"
#include "support/RecordingBackupHost.h"
#include "support/ScriptedConnection.h"

namespace torvane::backup {
namespace {

using support::ConnectionOp;
using support::ShownMessage;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr settings::RegistryHandle kMachine = settings::kHkeyLocalMachine;
const std::string kApplication = "torvane-copia";
const std::string kBaseKey = "Software\\Torvane2000_001";
// The values are read one level below kBaseKey, the key that some tests put into claveRegistro.
const std::string kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
const std::string kSqlServer = "Microsoft OLE DB Provider for SQL Server";
// The first attempt uses the sa login and the second the sistema login; the two strings differ in
// nothing else, so a mismatch points at the login that was chosen.
const std::string kPrimary = "Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sa;PWD=pw1;";
const std::string kFallback = "Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sistema;PWD=pw2;";
const std::string kStatement =
    "BACKUP DATABASE [DB1] TO DISK = N'D:\\Copias\\KOTA_Torvane_2026_03_07_0905.bak'";

// The user is part of the text, so a report of the fallback's failure can be told from one of the
// first attempt's.
Failure LoginFailed(const std::string& user) {
  return Failure(18456, "Login failed for user '" + user + "'.", "FreeTDS, SQL Server");
}

// Rebuilds the expected text independently of the code under test. LoginFailed("sa") gives the
// heading, then "Login failed for user 'sa'. (18456)", then "FreeTDS, SQL Server", with no line
// break at the end.
std::string Report(const Failure& failure) {
  return "Se obtuvo el siguiente error: \r\n" + failure.description() + " (" +
         std::to_string(failure.number()) + ")\r\n" + failure.source();
}

std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> kept;
  // rfind with position 0 can match only at the start, so this is a prefix test. The order of the
  // calls is kept, which the ElementsAre checks depend on.
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(kept),
               [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
  return kept;
}

class BackupRunTest : public ::testing::Test {
 protected:
  // The provider text is the one that leads to an SQLOLEDB string; with another text the first
  // connection string comes out empty. The destination ends in a backslash, and the expected path
  // has the file name directly after it.
  BackupRunTest() {
    host.provider = kSqlServer;
    host.server = "SRV1";
    host.database = "DB1";
    host.destination = "D:\\Copias\\";
  }

  // Uses the members as they are at the time of the call, so a test must replace logins or set the
  // clock first. The BackupRun ends with this function, before the test's expectations are
  // checked.
  bool Run() {
    BackupRun run(host, registro, userSettings, connections, clock, logins, kApplication);
    return run.Run();
  }

  // Makes every call of the host, the connections and the registry go into one log.
  support::SharedCallLog ShareOneLog() {
    // With separate logs the order between, say, a registry write and a connection call could not
    // be seen. StorePrevious() writes through the same registry, so call it before this when the
    // log's SetValue entries matter.
    auto log = support::NewCallLog();
    host.ShareLog(log);
    connections.ShareLog(log);
    registry.ShareLog(log);
    return log;
  }

  // None of these texts equals a value that a run stores, so kept and replaced values cannot be
  // confused.
  void StorePrevious() {
    registro.EscribirValor(kMachine, kDataKey, "ADOProvider", "anterior proveedor");
    registro.EscribirValor(kMachine, kDataKey, "ADODataSource", "ANTERIOR");
    registro.EscribirValor(kMachine, kDataKey, "ADOServer", "VIEJO");
  }

  // A value that was not stored is expected to read as an empty string; the overflow test relies
  // on that.
  std::string Stored(const std::string& name) const {
    return settings::ToText(registro.LeerValor(kMachine, kDataKey, name));
  }

  std::string SavedDestino() const {
    return userSettings.GetSetting(kApplication, "Configuracion", "Destino");
  }

  // All three are compared, since a run that stopped halfway through storing would change only the
  // first ones.
  void ExpectPreviousValuesKept() const {
    EXPECT_EQ(Stored("ADOProvider"), "anterior proveedor");
    EXPECT_EQ(Stored("ADODataSource"), "ANTERIOR");
    EXPECT_EQ(Stored("ADOServer"), "VIEJO");
  }

  // The report's three lines, and whatever hint follows them.
  void ExpectOneError(const Failure& failure) const {
    // The assertion guards the access to messages()[0]. When it fails it leaves this helper only,
    // and the calling test goes on.
    ASSERT_EQ(host.messages().size(), 1u);
    const auto& shown = host.messages()[0];
    // The search for a line break starts where the expected report ends. If a hint follows, the
    // break is found exactly there and the hint is cut off; without one, find returns npos and the
    // whole text is compared. Extra characters on the third line stay in and fail the check.
    EXPECT_THAT(shown.text.substr(0, shown.text.find("\r\n", Report(failure).size())),
                testing::Eq(Report(failure)));
    EXPECT_EQ(shown.icon, MessageIcon::Error);
    EXPECT_EQ(shown.title, kApplication);
    EXPECT_EQ(host.pointer(), Pointer::Default);
  }

  support::RecordingBackupHost host;
  support::MemoryRegistry memory;
  // The declaration order matters: registry wraps memory, and registro and userSettings are built
  // on registry, so each must come after what it uses. Tests script refusals on memory, beneath
  // the logging layer.
  LoggingRegistry registry{memory};
  settings::NumberLocale locale;
  settings::modRegistro registro{registry, locale};
  settings::UserSettings userSettings{registry};
  support::ScriptedConnectionFactory connections;
  support::FixedClock clock{{2026, 3, 7, 9, 5}};
  // A callable and not a fixed value, so that a test can make the loading throw, count the
  // readings or add settings. The first login is for the first attempt, the second for the
  // fallback.
  dbaccess::LoginSource logins = [] { return dbaccess::Logins{{"sa", "pw1"}, {"sistema", "pw2"}}; };
};

TEST_F(BackupRunTest, ASuccessfulRunBacksUpStoresTheValuesAndReportsSuccess) {
  host.claveRegistro = kBaseKey;

  EXPECT_TRUE(Run());

  // Exactly one statement is expected, which also shows that without a verifyBackup setting no
  // RESTORE statement is sent.
  EXPECT_THAT(Only(connections.calls(), "1:Execute"), ElementsAre("1:Execute(" + kStatement + ")"));
  EXPECT_THAT(host.messages(), ElementsAre(ShownMessage{"Copia de base de datos exitosa",
                                                        MessageIcon::Information, kApplication}));
  EXPECT_EQ(host.pointer(), Pointer::Default);
  EXPECT_EQ(SavedDestino(), "D:\\Copias\\");
  EXPECT_EQ(Stored("ADOProvider"), kSqlServer);
  EXPECT_EQ(Stored("ADODataSource"), "DB1");
  EXPECT_EQ(Stored("ADOServer"), "SRV1");
}

// Because the destination is saved first, it survives a run in which both logins are refused or
// the statement fails.
TEST_F(BackupRunTest, TheDestinationIsSavedBeforeAnyConnection) {
  const auto log = ShareOneLog();

  EXPECT_TRUE(Run());

  EXPECT_TRUE(support::InOrder(log->calls(), {"SetValue(Destino)", "1:Create"}));
}

TEST_F(BackupRunTest, TheBusyPointerCoversTheConnectionAndTheBackupButNotTheMessage) {
  const auto log = ShareOneLog();

  EXPECT_TRUE(Run());

  // SetPointer(11) opens the busy stretch and SetPointer(0) ends it. The repaint and the queued
  // events come before the first connection is created, and the pointer is back to normal before
  // the message waits for the user.
  EXPECT_TRUE(support::InOrder(log->calls(),
                               {"SetPointer(11)", "Repaint", "DoEvents", "1:Create",
                                "1:Execute(" + kStatement + ")", "SetPointer(0)", "ShowMessage"}));
}

TEST_F(BackupRunTest, ValuesAreStoredAfterTheBackupInTheirOrderAndBeforeTheMessage) {
  const auto log = ShareOneLog();
  host.claveRegistro = kBaseKey;

  EXPECT_TRUE(Run());

  EXPECT_TRUE(support::InOrder(log->calls(),
                               {"1:Execute(" + kStatement + ")", "SetValue(ADOProvider)",
                                "SetValue(ADODataSource)", "SetValue(ADOServer)", "ShowMessage"}));
  // The order check alone would accept additional writes between the listed ones; the count rules
  // out a fourth value or a repeated one.
  EXPECT_THAT(Only(log->calls(), "SetValue(ADO"), SizeIs(3));
}

// The run has to keep its connection alive until the message has been shown; releasing it as soon
// as the statement is done would break this order.
TEST_F(BackupRunTest, TheConnectionIsDroppedOnlyAfterTheMessage) {
  const auto log = ShareOneLog();

  EXPECT_TRUE(Run());

  EXPECT_TRUE(support::InOrder(log->calls(), {"ShowMessage", "1:Destroy"}));
}

// claveRegistro keeps the host's own default here, and the values still land under kDataKey.
TEST_F(BackupRunTest, StoredValuesOfAnEarlierRunAreReplaced) {
  StorePrevious();

  EXPECT_TRUE(Run());

  EXPECT_EQ(Stored("ADOProvider"), kSqlServer);
  EXPECT_EQ(Stored("ADODataSource"), "DB1");
  EXPECT_EQ(Stored("ADOServer"), "SRV1");
}

// One operation that fails on the first connection, with the state that the connection is expected
// to reach in spite of it.
struct FirstAttemptCase {
  ConnectionOp failing;
  bool opened;  // the first connection opened all the same
};

class FirstAttemptTest : public BackupRunTest,
                         public ::testing::WithParamInterface<FirstAttemptCase> {};

// After any failure of the first attempt the remaining operations still run, an opened
// connection is closed before it is dropped, and the fallback login makes an ordinary run
// that shows nothing of the first failure.
TEST_P(FirstAttemptTest, RunsEveryOperationThenFallsBackSilently) {
  // Only attempt 1 is scripted to fail, so the second attempt can complete the run.
  connections.FailOn(1, GetParam().failing, LoginFailed("sa"));

  EXPECT_TRUE(Run());

  const std::vector<std::string> calls = connections.calls();
  // A failed Create leaves no object behind, so there is nothing to open or to destroy and these
  // checks would not apply.
  if (GetParam().failing != ConnectionOp::Create) {
    EXPECT_THAT(calls, Contains("1:Open")) << "the attempt goes on after its failure";
    EXPECT_TRUE(support::InOrder(calls, {"1:Destroy", "2:Create"}));
  }
  // Close belongs only to a connection that really opened. When Open itself fails, the call is
  // still in the log, but a Close after it would be wrong.
  if (GetParam().opened) {
    EXPECT_TRUE(support::InOrder(calls, {"1:Open", "1:Close", "1:Destroy"}));
  } else {
    EXPECT_THAT(calls, Not(Contains("1:Close")));
  }
  // In three of the cases the first connection is open, yet no statement may run on it once one of
  // its operations has failed.
  EXPECT_THAT(Only(calls, "1:Execute"), IsEmpty());
  EXPECT_THAT(Only(calls, "2:SetConnectionString"),
              ElementsAre("2:SetConnectionString(" + kFallback + ")"));
  EXPECT_THAT(Only(calls, "2:Execute"), ElementsAre("2:Execute(" + kStatement + ")"));
  EXPECT_THAT(host.messages(), ElementsAre(ShownMessage{"Copia de base de datos exitosa",
                                                        MessageIcon::Information, kApplication}));
  EXPECT_EQ(Stored("ADOServer"), "SRV1");
}

// A failure in SetMode, SetConnectionString or SetCommandTimeout does not keep Open from
// succeeding, hence true; when Create or Open is what fails, no open connection exists, hence
// false.
INSTANTIATE_TEST_SUITE_P(EachOperation, FirstAttemptTest,
                         ::testing::Values(FirstAttemptCase{ConnectionOp::Create, false},
                                           FirstAttemptCase{ConnectionOp::SetMode, true},
                                           FirstAttemptCase{ConnectionOp::SetConnectionString,
                                                            true},
                                           FirstAttemptCase{ConnectionOp::SetCommandTimeout, true},
                                           FirstAttemptCase{ConnectionOp::Open, false}));

TEST_F(BackupRunTest, BothLoginsRefusedGiveOneReportWithTheFallbacksFailure) {
  StorePrevious();
  connections.FailOn(1, ConnectionOp::Open, LoginFailed("sa"));
  connections.FailOn(2, ConnectionOp::Open, LoginFailed("sistema"));
  const auto log = ShareOneLog();

  EXPECT_FALSE(Run());

  // Two failures happened but one message is allowed, and it must carry the second; the refusal of
  // sa is not shown.
  ExpectOneError(LoginFailed("sistema"));
  EXPECT_TRUE(
      support::InOrder(log->calls(), {"2:Open", "SetPointer(0)", "ShowMessage", "2:Destroy"}));
  EXPECT_THAT(Only(log->calls(), "2:SetConnectionString"),
              ElementsAre("2:SetConnectionString(" + kFallback + ")"));
  EXPECT_THAT(Only(log->calls(), "2:Execute"), IsEmpty()) << "no statement without a login";
  ExpectPreviousValuesKept();
  EXPECT_EQ(SavedDestino(), "D:\\Copias\\");
}

// A provider other than the SQL Server one is not rejected up front: both attempts are made with
// strings that cannot work, and the failure of the second is what the user sees.
TEST_F(BackupRunTest, OtherProviderTriesAnEmptyStringThenAFallbackWithoutProvider) {
  host.provider = "Microsoft Jet 4.0 OLE DB Provider";
  const Failure noProvider(-2147467259, "Provider cannot be found.", "ADODB.Connection");
  connections.FailOn(support::ScriptedConnectionFactory::kEveryAttempt, ConnectionOp::Open,
                     noProvider);

  EXPECT_FALSE(Run());

  // The server field is read once in the whole run: the empty first string does not need it, the
  // fallback string does.
  EXPECT_THAT(Only(host.calls(), "ServerText"), SizeIs(1));
  EXPECT_THAT(Only(connections.calls(), "1:SetConnectionString"),
              ElementsAre("1:SetConnectionString()"));
  EXPECT_THAT(Only(connections.calls(), "2:SetConnectionString"),
              ElementsAre("2:SetConnectionString(Provider=;Server=SRV1;Database=DB1;"
                          "UID=sistema;PWD=pw2;)"));
  ExpectOneError(noProvider);
}

TEST_F(BackupRunTest, FailureSavingTheDestinationMakesNoConnectionAttempt) {
  // Both are refused so that saving fails whether the key has to be created or a value written.
  memory.RefuseCreates(true);
  memory.RefuseWrites(true);

  EXPECT_FALSE(Run());

  EXPECT_EQ(connections.attempts(), 0);
  EXPECT_THAT(host.calls(), Not(Contains("SetPointer(11)"))) << "nothing was waited for";
  ASSERT_THAT(host.messages(), SizeIs(1));
  EXPECT_EQ(host.messages()[0].icon, MessageIcon::Error);
  // Only the heading is compared, because the rest of the text comes from the registry's failure
  // and not from this test.
  EXPECT_EQ(host.messages()[0].text.rfind("Se obtuvo el siguiente error: \r\n", 0), 0u);
}

// The two stores differ on purpose: the destination is saved before connecting and so is already
// the new one, while the three connection values wait for a successful backup.
TEST_F(BackupRunTest, FailedStatementLeavesStoredValuesButKeepsTheNewDestination) {
  StorePrevious();
  host.destination = "E:\\Nuevas\\";
  const Failure cannotOpen(3201, "Cannot open backup device 'E:\\Nuevas\\x.bak'.",
                           "FreeTDS, SQL Server");
  connections.FailOn(1, ConnectionOp::Execute, cannotOpen);

  EXPECT_FALSE(Run());

  ExpectOneError(cannotOpen);
  ExpectPreviousValuesKept();
  EXPECT_EQ(SavedDestino(), "E:\\Nuevas\\");
  // After a failed statement the connection is dropped without an explicit Close, unlike the
  // opened first connection that is given up for the fallback.
  EXPECT_THAT(Only(connections.calls(), "1:"), ::testing::Not(::testing::Contains("1:Close")));
}

TEST_F(BackupRunTest, LoginsThatCannotBeLoadedAreReportedBeforeAnyAttempt) {
  const Failure unreadable(-1, "El archivo de credenciales puede leerlo otro usuario.",
                           "torvane-copia");
  // The failure is captured by copy and thrown by the loader, so it reaches the run before a
  // connection has been asked for.
  logins = [unreadable]() -> dbaccess::Logins { throw unreadable; };

  EXPECT_FALSE(Run());

  ExpectOneError(unreadable);
  EXPECT_EQ(connections.attempts(), 0);
}

TEST_F(BackupRunTest, BothAttemptsTakeTheirLoginsFromOneReading) {
  int readings = 0;
  logins = [&readings] {
    ++readings;
    return dbaccess::Logins{{"sa", "pw1"}, {"sistema", "pw2"}};
  };
  connections.FailOn(1, ConnectionOp::Open, LoginFailed("sa"));

  EXPECT_TRUE(Run());

  // The fallback must reuse the logins already loaded; a second reading could mix two states of
  // the configuration in one run.
  EXPECT_EQ(readings, 1);
  EXPECT_THAT(Only(connections.calls(), "2:SetConnectionString"),
              ElementsAre("2:SetConnectionString(" + kFallback + ")"));
}

// What the queued events do to the fields in step 3 reaches every later step: the fallback
// string, the statement, the path and the stored values read the fields again.
TEST_F(BackupRunTest, FieldsAreReadAgainAfterTheQueuedEventsRan) {
  connections.FailOn(1, ConnectionOp::Open, LoginFailed("sa"));
  // The events run after the destination was saved and the first string was built, so those two
  // keep SRV1, DB1 and D:\Copias\, while everything later must show the new texts.
  host.onDoEvents = [this] {
    host.server = "SRV2";
    host.database = "DB]2";
    host.destination = "F:\\O'Hara\\";
  };
  // The provider answers its first reading with the text that selects the SQLOLEDB string and its
  // next with another one, so the stored ADOProvider reveals that the field was read again.
  host.provider.Script({kSqlServer, "SQL Server Native Client"});

  EXPECT_TRUE(Run());

  EXPECT_THAT(Only(connections.calls(), "1:SetConnectionString"),
              ElementsAre("1:SetConnectionString(" + kPrimary + ")"));
  EXPECT_THAT(Only(connections.calls(), "2:SetConnectionString"),
              ElementsAre("2:SetConnectionString(Provider=SQLOLEDB;Server=SRV2;"
                          "Database=DB]2;UID=sistema;PWD=pw2;)"));
  // Each quoting has its own rule: a closing bracket is doubled inside the brackets, so DB]2
  // becomes [DB]]2], and an apostrophe is doubled inside the literal, so O'Hara becomes O''Hara.
  // The connection string above takes DB]2 unchanged.
  EXPECT_THAT(Only(connections.calls(), "2:Execute"),
              ElementsAre("2:Execute(BACKUP DATABASE [DB]]2] TO DISK = "
                          "N'F:\\O''Hara\\KOTA_Torvane_2026_03_07_0905.bak')"));
  EXPECT_EQ(SavedDestino(), "D:\\Copias\\");
  EXPECT_EQ(Stored("ADOProvider"), "SQL Server Native Client");
  EXPECT_EQ(Stored("ADODataSource"), "DB]2");
  EXPECT_EQ(Stored("ADOServer"), "SRV2");
}

TEST_F(BackupRunTest, NamesTheFileAfterTheClockAtYearEnd) {
  clock.Set({2026, 12, 31, 23, 59});

  EXPECT_TRUE(Run());

  EXPECT_THAT(Only(connections.calls(), "1:Execute"),
              ElementsAre("1:Execute(BACKUP DATABASE [DB1] TO DISK = "
                          "N'D:\\Copias\\KOTA_Torvane_2026_12_31_2359.bak')"));
  // Date and time must come from one reading. With two, a run at 23:59 could join the old date
  // 2026_12_31 to the time 0000 of the next day.
  EXPECT_EQ(clock.reads(), 1);
}

// ejecucionAutomatica turns the success message into a log line; the values are stored and the
// pointer is reset as in an attended run.
TEST_F(BackupRunTest, UnattendedSuccessShowsNothing) {
  host.ejecucionAutomatica = true;

  EXPECT_TRUE(Run());

  EXPECT_THAT(host.messages(), IsEmpty());
  EXPECT_EQ(host.pointer(), Pointer::Default);
  EXPECT_EQ(Stored("ADODataSource"), "DB1");
  EXPECT_THAT(host.logged, ElementsAre("Copia de base de datos exitosa: "
                                       "D:\\Copias\\KOTA_Torvane_2026_03_07_0905.bak"))
      << "the log line names the file the server wrote";
}

// The flag silences success only: a failure is shown with the same text, icon and title as in an
// attended run.
TEST_F(BackupRunTest, UnattendedFailureStillShowsTheReport) {
  host.ejecucionAutomatica = true;
  const Failure timeout(-2147217871, "Query timeout expired", "FreeTDS");
  connections.FailOn(1, ConnectionOp::Execute, timeout);

  EXPECT_FALSE(Run());

  ExpectOneError(timeout);
}

// The server has written the file when the registry raises its overflow failure: the run
// reports the failure, and its result counts it as failed like any other report.
TEST_F(BackupRunTest, OverflowWhileStoringIsReportedAfterTheBackupWasMade) {
  // The text is a number above 2147483647, the largest signed 32-bit value. It is stored last, so
  // ADOProvider and ADODataSource are already written when it fails and they stay written.
  host.server = "99999999999";

  EXPECT_FALSE(Run());

  ASSERT_THAT(host.messages(), SizeIs(1));
  EXPECT_EQ(host.messages()[0].icon, MessageIcon::Error);
  EXPECT_EQ(Stored("ADOProvider"), kSqlServer);
  EXPECT_EQ(Stored("ADODataSource"), "DB1");
  EXPECT_EQ(Stored("ADOServer"), "");
}

TEST_F(BackupRunTest, CommandTimeoutCanBeLoweredForTests) {
  // The last argument is the command timeout, which Run() leaves at its default; this test
  // therefore builds its own BackupRun.
  BackupRun run(host, registro, userSettings, connections, clock, logins, kApplication, 3);

  EXPECT_TRUE(run.Run());

  EXPECT_THAT(Only(connections.calls(), "1:SetCommandTimeout"),
              ElementsAre("1:SetCommandTimeout(3)"));
}

// A file of the same minute may hold earlier sets, of this database or another: the check is
// of the last set of this database, which is the one the run appended.
TEST_F(BackupRunTest, VerificationChecksTheLastSetOfTheDatabaseInTheFile) {
  logins = [] {
    dbaccess::Logins loaded{{"sa", "pw1"}, {"sistema", "pw2"}};
    // The blanks and capitals show that the setting is trimmed and compared without regard to
    // case.
    loaded.verifyBackup = " YES ";
    return loaded;
  };
  // Traced for DB1: set 1 matches, set 2 matches as db1 because case is ignored, set 3 belongs to
  // OTRA, and the last row has no position to use. The last usable match is 2, which gives WITH
  // FILE = 2.
  connections.SetRows(1, {{{"Position", "1"}, {"DatabaseName", "DB1"}},
                          {{"Position", "2"}, {"DatabaseName", "db1"}},
                          {{"Position", "3"}, {"DatabaseName", "OTRA"}},
                          {{"Position", std::nullopt}, {"DatabaseName", "DB1"}}});

  EXPECT_TRUE(Run());

  const std::string path = "N'D:\\Copias\\KOTA_Torvane_2026_03_07_0905.bak'";
  // The same path goes into all three statements, and CHECKSUM is asked for both when writing and
  // when verifying.
  EXPECT_THAT(Only(connections.calls(), "1:Execute"),
              ElementsAre("1:Execute(BACKUP DATABASE [DB1] TO DISK = " + path + " WITH CHECKSUM)",
                          "1:Execute(RESTORE HEADERONLY FROM DISK = " + path + ")",
                          "1:Execute(RESTORE VERIFYONLY FROM DISK = " + path +
                              " WITH FILE = 2, CHECKSUM)"));
  EXPECT_EQ(Stored("ADOServer"), "SRV1");
}

TEST_F(BackupRunTest, AFailedVerificationIsTheRunsFailureAndStoresNothing) {
  StorePrevious();
  logins = [] {
    dbaccess::Logins loaded{{"sa", "pw1"}, {"sistema", "pw2"}};
    loaded.verifyBackup = "true";
    return loaded;
  };
  const Failure damaged(3189, "Damage to the backup set was detected.", "FreeTDS, SQL Server");
  // Only the verification throws, so the backup itself has succeeded by then. The values are still
  // not stored, which places the verification before the storing.
  connections.OnExecute([&](const std::string& statement) {
    if (statement.rfind("RESTORE VERIFYONLY", 0) == 0) throw damaged;
  });

  EXPECT_FALSE(Run());

  ExpectOneError(damaged);
  ExpectPreviousValuesKept();
}

class VerificationOffTest : public BackupRunTest,
                            public ::testing::WithParamInterface<const char*> {};

// With the setting off, neither the CHECKSUM option nor a second statement may appear. A blank
// setting counts as off, just like a written "no".
TEST_P(VerificationOffTest, LeavesTheStatementAsItIs) {
  const std::string setting = GetParam();
  logins = [setting] {
    dbaccess::Logins loaded{{"sa", "pw1"}, {"sistema", "pw2"}};
    loaded.verifyBackup = setting;
    return loaded;
  };

  EXPECT_TRUE(Run());

  EXPECT_THAT(Only(connections.calls(), "1:Execute"), ElementsAre("1:Execute(" + kStatement + ")"));
}

INSTANTIATE_TEST_SUITE_P(Settings, VerificationOffTest, ::testing::Values("no", "FALSE", " "));

// The report's lines after its three.
std::string HintOf(const std::string& text) {
  // Finds the third line break and returns what follows it. For "A\r\nB\r\nC\r\nH" the breaks are
  // at 1, 4 and 7, so the result starts at 9 and is "H". A report without a hint has only two
  // breaks, the third search gives npos and the result is empty.
  std::size_t at = 0;
  for (int line = 0; line < 3 && at != std::string::npos; ++line) {
    at = text.find("\r\n", at == 0 ? 0 : at + 2);
  }
  return at == std::string::npos ? std::string() : text.substr(at + 2);
}

TEST_F(BackupRunTest, TheRefusedLoginsHintNamesWhereTheFallbackLoginWasConfigured) {
  // The two logins come from different files so that the hint can be checked for naming the
  // fallback's file and not the first login's.
  logins = [] {
    return dbaccess::Logins{
        {"sa", "pw1", {dbaccess::LoginOriginKind::UserFile, "/home/ana/credenciales.ini"}},
        {"sistema", "pw2", {dbaccess::LoginOriginKind::MachineFile, "/etc/credenciales.ini"}}};
  };
  connections.FailOn(1, ConnectionOp::Open, LoginFailed("sa"));
  connections.FailOn(2, ConnectionOp::Open, LoginFailed("sistema"));

  EXPECT_FALSE(Run());

  ExpectOneError(LoginFailed("sistema"));
  const std::string hint = HintOf(host.messages()[0].text);
  EXPECT_THAT(hint, ::testing::HasSubstr("«sistema»"));
  EXPECT_THAT(hint, ::testing::HasSubstr("/etc/credenciales.ini"));
  EXPECT_THAT(hint, ::testing::Not(::testing::HasSubstr("/home/ana")));
}

// The number 3201 says only that the device could not be opened; the cause, error 5, stands in the
// text alone, and that is where the hint has to find it.
const Failure kAccessDenied(3201,
                            "Cannot open backup device 'D:\\Copias\\x.bak'. Operating system "
                            "error 5(Access is denied.).",
                            "FreeTDS, SQL Server");

// The backup fails on its device; what the services query returns is the script's.
void FailTheBackupWithAccessDenied(support::ScriptedConnectionFactory& connections) {
  connections.OnExecute([](const std::string& statement) {
    // Statements that do not start with BACKUP pass, so the later query for the service account
    // can still answer on the same connection.
    if (statement.rfind("BACKUP", 0) == 0) throw kAccessDenied;
  });
}

TEST_F(BackupRunTest, AnAccessDeniedHintNamesTheAccountTheServerRunsAs) {
  FailTheBackupWithAccessDenied(connections);
  // The Agent's row comes first, so taking the first row would name the wrong account; the row has
  // to be chosen by its service name.
  connections.SetRows(1, {{{"servicename", "SQL Server Agent (MSSQLSERVER)"},
                           {"service_account", "NT Service\\SQLSERVERAGENT"}},
                          {{"servicename", "SQL Server (MSSQLSERVER)"},
                           {"service_account", "NT Service\\MSSQLSERVER"}}});

  EXPECT_FALSE(Run());

  ExpectOneError(kAccessDenied);
  EXPECT_THAT(HintOf(host.messages()[0].text),
              ::testing::HasSubstr("SRV1, NT Service\\MSSQLSERVER, no la de usted"));
}

TEST_F(BackupRunTest, ALoginThatMayNotReadTheServicesGetsTheHintWithoutTheAccount) {
  FailTheBackupWithAccessDenied(connections);
  // The backup still fails with kAccessDenied through the statement hook, and this failure is left
  // for the services query. It must not replace the failure being reported; the hint merely falls
  // back to wording without an account.
  connections.FailOn(1, ConnectionOp::Execute,
                     Failure(300,
                             "VIEW SERVER STATE permission was denied on object 'server', "
                             "database 'master'.",
                             "FreeTDS, SQL Server"));

  EXPECT_FALSE(Run());

  ExpectOneError(kAccessDenied);
  EXPECT_THAT(HintOf(host.messages()[0].text),
              ::testing::HasSubstr("cuenta con la que se ejecuta el servicio"));
}

TEST_F(BackupRunTest, OtherFailuresAskTheServerNothingMore) {
  const Failure missing(911, "Database 'DB1' does not exist.", "FreeTDS, SQL Server");
  connections.FailOn(1, ConnectionOp::Execute, missing);

  EXPECT_FALSE(Run());

  // One statement means that the account is not queried when the failure is not about access. The
  // hint for a missing database needs only the name that the run already has.
  EXPECT_THAT(Only(connections.calls(), "1:Execute"), SizeIs(1));
  EXPECT_THAT(HintOf(host.messages()[0].text), ::testing::HasSubstr("«DB1»"));
}

}  // namespace
}  // namespace torvane::backup
