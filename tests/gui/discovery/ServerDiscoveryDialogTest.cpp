#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <algorithm>

#include "StandinDialogFixture.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "support/StandinProcess.h"

using torvane::gui::kJet;
using torvane::gui::kSqlServer;
using torvane::gui::ShowAndActivate;
using torvane::gui::StandinDialogFixture;
using torvane::support::StandinOptions;
using torvane::support::StandinProcess;

namespace {

// Picks a provider entry as the operator does with the arrow keys on the closed list.
void PickProvider(StandinDialogFixture& fixture, int index) {
  auto* providers = fixture.Find<QComboBox>("cboProviders");
  providers->setFocus();
  // Each key press moves one entry, so the entries passed on the way are chosen too. The index
  // must exist in the list, since the loops end only on reaching it.
  if (providers->currentIndex() > index) {
    while (providers->currentIndex() > index) QTest::keyClick(providers, Qt::Key_Up);
  } else {
    while (providers->currentIndex() < index) QTest::keyClick(providers, Qt::Key_Down);
  }
}

std::size_t SsrpRequests(const StandinProcess& standin) {
  return standin.events("ssrp").size();
}

StandinOptions Servers(std::vector<torvane::support::StandinSsrpServer> servers) {
  StandinOptions options;
  options.ssrpServers = std::move(servers);
  return options;
}

}  // namespace

// Entry 0 of the provider list is Jet and entry 1 is SQL Server; the tests depend on that order.
class ServerDiscoveryDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString unsafe = torvane::gui::UnsafeDiscoveryEnvironment();
    if (!unsafe.isEmpty()) QFAIL(qPrintable("refusing to run server discovery: " + unsafe));
  }

  void jetDisablesTheServerFieldAndContactsNothing() {
    StandinProcess standin(Servers({{"SRV1", 0, {"MSSQLSERVER"}}}));
    StandinDialogFixture::PointDiscoveryAt(standin.ssrpPort());
    StandinDialogFixture fixture;
    ShowAndActivate(fixture.form());

    PickProvider(fixture, 0);

    QVERIFY(!fixture.Find<QLabel>("lblServidor")->isEnabled());
    QVERIFY(!fixture.Find<QComboBox>("cboServidor")->isEnabled());
    QCOMPARE(fixture.ServerItems().size(), std::size_t{0});
    QCOMPARE(fixture.form().cursor().shape(), Qt::ArrowCursor);
    // The SQL Server entry asks once; the stand-in's log then shows that Jet asked nothing.
    PickProvider(fixture, 1);
    // The request is waited for before counting, so that the count is not taken from a log still
    // empty.
    QVERIFY(standin.WaitForEvent("ssrp"));
    QCOMPARE(SsrpRequests(standin), std::size_t{1});
  }

  void sqlServerAppendsTheRepliesInOrderOnce() {
    StandinProcess standin(Servers({{"SRV_B", 0, {"MSSQLSERVER"}},
                                    {"SRV_A", 40, {"MSSQLSERVER", "SQLEXPRESS"}},
                                    {"SRV_A", 80, {"MSSQLSERVER"}},
                                    {"srv_b", 120, {"MSSQLSERVER"}}}));
    StandinDialogFixture::PointDiscoveryAt(standin.ssrpPort());
    StandinDialogFixture fixture;
    ShowAndActivate(fixture.form());
    auto* servers = fixture.Find<QComboBox>("cboServidor");
    servers->setEditText("escrito");

    PickProvider(fixture, 1);

    QVERIFY(fixture.Find<QLabel>("lblServidor")->isEnabled());
    QVERIFY(servers->isEnabled());
    // The default instance MSSQLSERVER is listed as the bare server name and a named one as
    // server\instance. The second SRV_A is already there and is dropped, while srv_b stays beside
    // SRV_B because the comparison respects case.
    const std::vector<QString> expected{"SRV_B", "SRV_A", "SRV_A\\SQLEXPRESS", "srv_b"};
    QCOMPARE(fixture.ServerItems(), expected);
    QCOMPARE(servers->currentText(), QString("escrito"));
    QCOMPARE(fixture.form().cursor().shape(), Qt::ArrowCursor);

    PickProvider(fixture, 0);
    QVERIFY(!servers->isEnabled());
    QCOMPARE(fixture.ServerItems(), expected);
    PickProvider(fixture, 1);
    // Going back to SQL Server sends a second request, but the same four names come back and none
    // is added again. The typed text survives both rounds.
    QCOMPARE(SsrpRequests(standin), std::size_t{2});
    QCOMPARE(fixture.ServerItems(), expected);
    QCOMPARE(servers->currentText(), QString("escrito"));
    QVERIFY(fixture.boxes.empty());
  }

  void noResponderAppendsNothingAndShowsNothing() {
    StandinDialogFixture::PointDiscoveryAt(1);
    StandinDialogFixture fixture;
    ShowAndActivate(fixture.form());

    PickProvider(fixture, 1);

    // The call log shows that discovery did run; without it, an empty list would also pass if
    // nothing had been asked.
    QCOMPARE(fixture.log->calls(), std::vector<std::string>{"ListAvailableSQLServers"});
    QVERIFY(fixture.Find<QComboBox>("cboServidor")->isEnabled());
    QCOMPARE(fixture.ServerItems().size(), std::size_t{0});
    QVERIFY(fixture.boxes.empty());
    QCOMPARE(fixture.form().cursor().shape(), Qt::ArrowCursor);
  }

  // One stand-in answers SSRP and takes the backup; its log shows the order of the two.
  void storedSqlServerProviderEnumeratesBeforeTheUnattendedBackup() {
    StandinProcess standin(Servers({{"SRV1", 0, {"MSSQLSERVER"}}, {"SRV2", 20, {"INST"}}}));
    StandinDialogFixture::PointDiscoveryAt(standin.ssrpPort());
    torvane::dbaccess::OdbcSettings freeTds;
    freeTds.driver = "FreeTDS";
    torvane::dbaccess::OdbcConnectionFactory odbc(freeTds);
    StandinDialogFixture fixture("EJECUCIONAUTOMATICA", &odbc);
    fixture.Store(kSqlServer, standin.serverAddress(), "Torvane2k",
                  standin.backupFolder().string() + "/");

    // With the unattended argument this one call does the whole job: it lists the servers, makes
    // the backup and ends the program, with no window shown and no button pressed.
    fixture.controller().Form_Load();

    QVERIFY(fixture.controller().ProgramEnded());
    QCOMPARE(fixture.controller().ExitStatus(), 0);
    QVERIFY(!fixture.form().isVisible());
    QVERIFY(standin.WaitForEvent("backup"));
    std::vector<std::string> kinds;
    for (const auto& event : standin.events()) {
      // An entry without an "event" key gives an empty kind and is skipped. Other kinds are left
      // out so that the order of these three can be compared.
      const std::string kind = event.value("event", "");
      if (kind == "ssrp" || kind == "login" || kind == "backup") kinds.push_back(kind);
    }
    // Needed before front(), which must not be called on an empty vector.
    QVERIFY(!kinds.empty());
    QCOMPARE(kinds.front(), std::string("ssrp"));
    // One request at the very front means that the enumeration came before the first login and was
    // not repeated for the backup.
    QCOMPARE(std::count(kinds.begin(), kinds.end(), "ssrp"), 1);
    QVERIFY(std::find(kinds.begin(), kinds.end(), "login") != kinds.end());
    const std::vector<QString> expected{"SRV1", "SRV2\\INST"};
    QCOMPARE(fixture.ServerItems(), expected);
  }

  void storedJetProviderEnumeratesNothing() {
    StandinProcess standin(Servers({{"SRV1", 0, {"MSSQLSERVER"}}}));
    StandinDialogFixture::PointDiscoveryAt(standin.ssrpPort());
    StandinDialogFixture fixture;
    fixture.Store(kJet, "SRV1", "Torvane2k", "/srv/copias/");

    fixture.controller().Form_Load();

    // The server stored with Jet makes no difference: the provider alone decides that nothing is
    // enumerated and that the field is disabled.
    QVERIFY(fixture.log->calls().empty());
    QVERIFY(!fixture.Find<QComboBox>("cboServidor")->isEnabled());
  }
};

QTEST_MAIN(ServerDiscoveryDialogTest)
#include "ServerDiscoveryDialogTest.moc"
