/*
 * Drives FindApplicationDatabase with a scripted connection and a recording host, and checks which
 * database name ends up in the host's field. Both fakes write into one shared log, so the tests
 * can compare the order of pointer changes, connection steps and messages across them. Rows and
 * failures are scripted for connection number 1 before Run is called, and the field starts as
 * "before", so that value at the end means no name was written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/DatabaseDiscovery.h"
#include "discovery/DiscoveryFakes.h"
#include "support/CallOrder.h"
#include "support/ScriptedConnection.h"
#include "support/TurkishLocale.h"

namespace torvane::discovery {
namespace {

using support::ConnectionOp;
using support::Row;
using support::ShownMessage;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingDatabaseDiscoveryHost;
using testing::TestFailure;

constexpr const char* kTitle = "torvane-copia";

// Only the name varies between rows; nullopt stands for a NULL column.
Row Database(std::optional<std::string> name) {
  return Row{
      {"DATABASE_NAME", std::move(name)}, {"DATABASE_SIZE", "1024"}, {"REMARKS", std::nullopt}};
}

class DatabaseDiscoveryTest : public ::testing::Test {
 protected:
  DatabaseDiscoveryTest() {
    host.ShareLog(log);
    connections.ShareLog(log);
  }

  void Run() { FindApplicationDatabase(host, connections, logins, kTitle); }

  support::SharedCallLog log = support::NewCallLog();
  RecordingDatabaseDiscoveryHost host;
  support::ScriptedConnectionFactory connections;
  int loginReads = 0;
  // Counts its calls, so a test can show that the credentials were not even read. The second login
  // is there so that a retry would have something to use, which makes a single attempt meaningful.
  dbaccess::LoginSource logins = [this] {
    ++loginReads;
    return dbaccess::Logins{{"sa", "pw1"}, {"sistema", "pw2"}};
  };
};

TEST_F(DatabaseDiscoveryTest, AsksTheServerOnlyConnectionForItsDatabasesBetweenThePointers) {
  connections.SetRows(1, {Database("master"), Database("Torvane2k")});

  Run();

  // The connection string uses the first login and names no database. The field is filled while
  // the recordset is still open, and the pointer returns to normal after the connection is gone.
  EXPECT_TRUE(support::InOrder(
      log->calls(),
      {"SetPointer(11)", "Repaint", "DoEvents", "1:SetMode(1)",
       "1:SetConnectionString(Provider=SQLOLEDB;Server=SRV1;UID=sa;PWD=pw1)", "1:Open",
       "1:Execute(sp_databases)", "SetDatabaseText(Torvane2k)", "1:RecordsetClose", "1:Close",
       "1:Destroy", "SetPointer(0)", "Repaint", "DoEvents"}));
  EXPECT_EQ(host.database, "Torvane2k");
  EXPECT_THAT(host.messages(), IsEmpty());
}

struct MatchCase {
  const char* name;
  std::vector<std::optional<std::string>> databases;
  std::string expected;
};

class DatabaseMatchTest : public DatabaseDiscoveryTest,
                          public ::testing::WithParamInterface<MatchCase> {};

TEST_P(DatabaseMatchTest, TheLastNameContainingTorvInCapitalsWins) {
  std::vector<Row> rows;
  for (const auto& name : GetParam().databases) rows.push_back(Database(name));
  connections.SetRows(1, rows);

  Run();

  EXPECT_EQ(host.database, GetParam().expected);
  EXPECT_THAT(host.messages(), IsEmpty());
}

// Names are compared in upper case but written as the server returned them. With TORV_A, master
// and torvane_prueba, the first and third match and the third replaces the first. A NULL after a
// match leaves that match in place, and datos_TOR fails for want of the final V.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseMatchTest,
    ::testing::Values(
        MatchCase{"OneMatch", {"master", "Torvane2k", "model"}, "Torvane2k"},
        MatchCase{"LastMatchAsReturned", {"TORV_A", "master", "torvane_prueba"}, "torvane_prueba"},
        MatchCase{"NoMatchKeepsTheField", {"master", "model", "TOR_V"}, "before"},
        MatchCase{"NoRows", {}, "before"},
        MatchCase{"NullNeverMatches", {"xTorVx", std::nullopt}, "xTorVx"},
        MatchCase{
            "AccentedNameUpperCased", {"Contabilidad_\xC3\xA1torv"}, "Contabilidad_\xC3\xA1torv"},
        MatchCase{"MarkAtTheEndInAnyCase", {"datos_toRv", "master"}, "datos_toRv"},
        MatchCase{"MarkCutShortAtTheEnd", {"datos_TOR"}, "before"},
        MatchCase{"MarkSplitByAnAccent", {"TOR\xC3\xA1V"}, "before"}),
    [](const auto& test) { return std::string(test.param.name); });

// In Turkish "i" upper-cases to a dotted capital; the mark holds no I, and the names are
// upper-cased as everywhere else.
TEST_F(DatabaseDiscoveryTest, ATurkishOperatorFindsTheDatabaseAsAnyOther) {
  // Has to exist before Run and stay alive through it, so that the search happens under the
  // Turkish locale.
  const support::TurkishLocale turkish;
  if (!turkish.loaded()) GTEST_SKIP() << support::kTurkishLocale << " is not installed";
  // Two names match and the later one wins. In it a dotless i, two bytes in UTF-8, stands right
  // before the mark, so upper-casing must not disturb the letters after it.
  connections.SetRows(
      1, {Database("torvane_isletme"), Database("Veri_\xC4\xB1torv"), Database("sistem")});

  Run();

  EXPECT_EQ(host.database, "Veri_\xC4\xB1torv");
}

class OtherProviderTest : public DatabaseDiscoveryTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(OtherProviderTest, DoesNothingAtAll) {
  host.provider = GetParam();

  Run();

  // Not even the pointer changes, so the provider is checked before any visible step.
  EXPECT_THAT(log->calls(), IsEmpty());
  EXPECT_EQ(loginReads, 0);
  EXPECT_EQ(host.database, "before");
}

// The last value differs from the accepted provider text only in the small s of "server", so the
// comparison is case sensitive.
INSTANTIATE_TEST_SUITE_P(Providers, OtherProviderTest,
                         ::testing::Values("Microsoft Jet 4.0 OLE DB Provider", "",
                                           "Microsoft OLE DB Provider for SQL server"));

struct FailureCase {
  const char* name;
  ConnectionOp op;
  std::string expectedDatabase;
};

class DatabaseFailureTest : public DatabaseDiscoveryTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DatabaseFailureTest, ShowsTheWarningAfterTheNormalPointerWithNoSecondLogin) {
  // The match comes first, so a failure while moving to the second row happens after it has been
  // read.
  connections.SetRows(1, {Database("Torvane2k"), Database("master")});
  connections.FailOn(1, GetParam().op, TestFailure("Login failed for user 'sa'."));

  Run();

  EXPECT_THAT(host.messages(),
              ElementsAre(ShownMessage{"Error al recuperar la lista de bases de datos del "
                                       "servidor\r\nLogin failed for user 'sa'.",
                                       MessageIcon::Warning, kTitle}));
  EXPECT_EQ(host.database, GetParam().expectedDatabase);
  EXPECT_EQ(connections.attempts(), 1);
  const auto& calls = log->calls();
  const auto message = std::find(calls.begin(), calls.end(), "ShowMessage");
  ASSERT_NE(message, calls.end());
  // Takes the three calls just before the message together with the message itself, which shows
  // that nothing comes between restoring the pointer and the warning.
  EXPECT_THAT(std::vector<std::string>(message - 3, message + 1),
              ElementsAre("SetPointer(0)", "Repaint", "DoEvents", "ShowMessage"));
  EXPECT_EQ(host.pointer(), Pointer::Default);
}

// The expected name shows how far the work got. Up to Execute no row has been read, so the field
// keeps "before"; from MoveNext on, Torvane2k is already written and a later failure does not take
// it back.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseFailureTest,
    ::testing::Values(FailureCase{"Create", ConnectionOp::Create, "before"},
                      FailureCase{"Open", ConnectionOp::Open, "before"},
                      FailureCase{"Execute", ConnectionOp::Execute, "before"},
                      FailureCase{"MoveNext", ConnectionOp::MoveNext, "Torvane2k"},
                      FailureCase{"RecordsetClose", ConnectionOp::RecordsetClose, "Torvane2k"},
                      FailureCase{"Close", ConnectionOp::Close, "Torvane2k"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DatabaseDiscoveryTest, TheConnectionIsDroppedOnlyAfterTheWarningAndNeverClosed) {
  connections.FailOn(1, ConnectionOp::Execute, TestFailure("no such procedure"));

  Run();

  const auto& calls = log->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "1:Close"), 0);
  ASSERT_FALSE(calls.empty());
  // The connection object outlives the warning: its release is the last call in the log, after
  // ShowMessage.
  EXPECT_EQ(calls.back(), "1:Destroy");
}

TEST_F(DatabaseDiscoveryTest, UnusableCredentialsAreReportedLikeAConnectionFailure) {
  // Replaces the fixture's source before Run, so the failure arises while the logins are read.
  logins = []() -> dbaccess::Logins { throw TestFailure("credentials file readable by others"); };

  Run();

  // No connection is attempted, so the logins are read before one is created.
  EXPECT_EQ(connections.attempts(), 0);
  // Stops the test here if there is no message, since the next check reads the first one.
  ASSERT_EQ(host.messages().size(), 1u);
  EXPECT_EQ(host.messages()[0].text,
            "Error al recuperar la lista de bases de datos del servidor\r\ncredentials file "
            "readable by others");
  EXPECT_EQ(host.pointer(), Pointer::Default);
}

}  // namespace
}  // namespace torvane::discovery
