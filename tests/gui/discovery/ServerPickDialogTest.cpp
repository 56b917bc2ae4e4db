#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "StandinDialogFixture.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "discovery/SsrpSettings.h"
#include "support/StandinProcess.h"

using torvane::gui::ShowAndActivate;
using torvane::gui::StandinDialogFixture;
using torvane::support::StandinListen;
using torvane::support::StandinOptions;
using torvane::support::StandinProcess;

namespace {

// A listed server that the listed name reaches: a default instance on its own loopback
// address, at SQL Server's default port. delayMs orders the replies, and so the list.
std::unique_ptr<StandinProcess> ListedServer(const std::string& address,
                                             const std::string& database, int delayMs) {
  StandinOptions options;
  options.databases = {{"master"}, {database}};
  options.ssrpServers = {{address, delayMs, {"MSSQLSERVER"}}};
  return std::make_unique<StandinProcess>(options, StandinListen{address, 1433, 0});
}

torvane::dbaccess::OdbcSettings FreeTds() {
  torvane::dbaccess::OdbcSettings settings;
  settings.driver = "FreeTDS";
  return settings;
}

bool SawSpDatabases(const StandinProcess& server) {
  for (const auto& batch : server.events("batch")) {
    if (QString::fromStdString(batch.value("text", "")).contains("sp_databases",
                                                                  Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The operator's path to a server in the list: the SQL Server provider chosen with the keys,
// discovery filling the list from two stand-ins on 127.0.0.1 and 127.0.0.2, and the first
// entry, 127.0.0.2, picked by mouse or by keys, on an empty field or after typing the other
// server's address. Only the picked server may see a login.
class ServerPickDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString unsafe = torvane::gui::UnsafeDiscoveryEnvironment();
    if (!unsafe.isEmpty()) QFAIL(qPrintable("refusing to run server discovery: " + unsafe));
  }

  void thePickedServerIsTheOneAsked_data() {
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("typedFirst");
    QTest::newRow("mouse, empty field") << true << QString();
    QTest::newRow("mouse, after typing") << true << QString("127.0.0.1,1433");
    QTest::newRow("keys, empty field") << false << QString();
    QTest::newRow("keys, after typing") << false << QString("127.0.0.1,1433");
  }

  void thePickedServerIsTheOneAsked() {
    QFETCH(bool, byMouse);
    QFETCH(QString, typedFirst);
    std::unique_ptr<StandinProcess> other;
    std::unique_ptr<StandinProcess> picked;
    try {
      other = ListedServer("127.0.0.1", "TorvaneUno", 150);
      picked = ListedServer("127.0.0.2", "TorvaneDos", 0);
    } catch (const std::runtime_error& failure) {
      // Outside a network namespace of its own the default port may be another's.
      if (QString(failure.what()).contains("in use")) QSKIP(failure.what());
      throw;
    }
    const std::string targets = "127.0.0.1:" + std::to_string(other->ssrpPort()) +
                                ",127.0.0.2:" + std::to_string(picked->ssrpPort());
    ::setenv(torvane::discovery::kSsrpTargetsVariable, targets.c_str(), 1);
    ::setenv(torvane::discovery::kSsrpQuietVariable, "300", 1);
    torvane::dbaccess::OdbcConnectionFactory odbc{FreeTds()};
    StandinDialogFixture fixture("", &odbc);
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());

    auto* providers = fixture.Find<QComboBox>("cboProviders");
    providers->setFocus();
    while (providers->currentIndex() < 1) QTest::keyClick(providers, Qt::Key_Down);
    QCOMPARE(fixture.ServerItems(), (std::vector<QString>{"127.0.0.2", "127.0.0.1"}));

    auto* servers = fixture.Find<QComboBox>("cboServidor");
    servers->setFocus();
    if (!typedFirst.isEmpty()) QTest::keyClicks(servers->lineEdit(), typedFirst);
    QAbstractItemView* list = servers->view();
    if (byMouse) {
      // The arrow at the field's right end, then the list's first line.
      QTest::mouseClick(servers, Qt::LeftButton, {},
                        QPoint(servers->width() - 6, servers->height() / 2));
      QTRY_VERIFY(list->isVisible());
      // The open list ignores a click that comes as fast as the one that opened it.
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      const QRect item = list->visualRect(list->model()->index(0, 0));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    } else {
      QTest::keyClick(servers, Qt::Key_Down, Qt::AltModifier);
      QTRY_VERIFY(list->isVisible());
      QTest::keyClick(list, Qt::Key_Home);
      QTest::keyClick(list, Qt::Key_Return);
    }
    QTRY_VERIFY(!list->isVisible());

    QCOMPARE(servers->currentText(), QString("127.0.0.2"));
    QCOMPARE(fixture.Find<QLineEdit>("txtBaseDeDatos")->text(), QString("TorvaneDos"));
    QCOMPARE(picked->events("login").size(), std::size_t{1});
    QVERIFY(SawSpDatabases(*picked));
    QVERIFY(other->events("connect").empty());
    QVERIFY(fixture.boxes.empty());
  }
};

QTEST_MAIN(ServerPickDialogTest)
#include "ServerPickDialogTest.moc"
