#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "StandinDialogFixture.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "support/ClosedPort.h"
#include "support/StandinProcess.h"

using torvane::gui::kSqlServer;
using torvane::gui::ShowAndActivate;
using torvane::gui::StandinDialogFixture;
using torvane::support::StandinOptions;
using torvane::support::StandinProcess;

// The error report in the window's own box, through the real driver and the stand-in: its
// three lines, then the hint.
class FailureHintDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString unsafe = torvane::gui::UnsafeDiscoveryEnvironment();
    if (!unsafe.isEmpty()) QFAIL(qPrintable("refusing to run server discovery: " + unsafe));
    // Set once for all rows, before any window exists: each row stores the SQL Server provider, so
    // each Form_Load runs discovery.
    StandinDialogFixture::PointDiscoveryAt(1);
  }

  void aceptarShowsTheReportAndItsHint_data() {
    QTest::addColumn<int>("osError");
    QTest::addColumn<bool>("causeWithheld");
    QTest::addColumn<bool>("loginsRefused");
    QTest::addColumn<bool>("serverListening");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("hint");
    // No error is forced here: the destination gets a subfolder that this test never creates, so
    // the failure comes from the path itself. The next row forces error 2 and expects the same
    // hint.
    QTest::newRow("folder missing") << 0 << false << false << true << "Torvane2k"
                                    << "solo-aqui"
                                    << "(3201)"
                                    << "es una ruta del servidor";
    QTest::newRow("file not found") << 2 << false << false << true << "Torvane2k"
                                    << ""
                                    << "(3201)"
                                    << "es una ruta del servidor";
    QTest::newRow("access denied") << 5 << false << false << true << "Torvane2k"
                                   << ""
                                   << "(3201)"
                                   << "NT Service\\MSSQLSERVER, no la de usted";
    QTest::newRow("file in use") << 32 << false << false << true << "Torvane2k"
                                 << ""
                                 << "(3201)"
                                 << "tiene abierto el archivo";
    QTest::newRow("disk full") << 112 << false << false << true << "Torvane2k"
                               << ""
                               << "(3201)"
                               << "No queda espacio";
    // Same error 5 as in the access row, but with the cause withheld the report has only 3013 to
    // go by, and the hint must say that the reason is unknown.
    QTest::newRow("3013 alone") << 5 << true << false << true << "Torvane2k"
                                << ""
                                << "(3013)"
                                << "sin decir por qué";
    QTest::newRow("database") << 0 << false << false << true << "Torvane2000"
                              << ""
                              << "(4060)"
                              << "«Torvane2000»";
    QTest::newRow("login") << 0 << false << true << true << "Torvane2k"
                           << ""
                           << "(18456)"
                           << "TORVANE_FALLBACK_PASSWORD";
    // No server answers in this row, so the number in the report cannot be one that a server sent.
    QTest::newRow("unreachable") << 0 << false << false << false << "Torvane2k"
                                 << ""
                                 << "(-2147467259)"
                                 << "cortafuegos";
  }

  void aceptarShowsTheReportAndItsHint() {
    QFETCH(int, osError);
    QFETCH(bool, causeWithheld);
    QFETCH(bool, loginsRefused);
    QFETCH(bool, serverListening);
    QFETCH(QString, database);
    QFETCH(QString, subfolder);
    QFETCH(QString, number);
    QFETCH(QString, hint);
    StandinOptions options;
    options.backupOsError = osError;
    options.backupCauseWithheld = causeWithheld;
    // Both accounts get other passwords, so that a second try with sistema is refused as well as
    // the first with sa.
    if (loginsRefused) options.accounts = {{"sa", "otra-1"}, {"sistema", "otra-2"}};
    StandinProcess standin(options);
    const torvane::support::ClosedPort closed;
    const std::string server =
        serverListening ? standin.serverAddress() : "127.0.0.1," + std::to_string(closed.port());
    torvane::dbaccess::OdbcConnectionFactory odbc{torvane::gui::FreeTdsSettings()};
    StandinDialogFixture fixture{"", &odbc};
    std::string destination = standin.backupFolder().string() + "/";
    if (!subfolder.isEmpty()) destination += subfolder.toStdString() + "/";
    fixture.Store(kSqlServer, server, database.toStdString(), destination);
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());

    QTest::mouseClick(fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);

    // The box may come up after the click has returned, so the test keeps the event loop running
    // for up to a minute until the fixture has recorded it.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.boxes.size(), std::size_t{1}, 60000);
    const auto& box = fixture.boxes.front();
    QCOMPARE(box.icon, int(QMessageBox::Critical));
    const QStringList lines = box.text.split('\n');
    // Also guards the indexing below, since a failed QCOMPARE leaves the function. For the first
    // row, lines[1] ends in "(3201)" and lines[3] is the hint.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("Se obtuvo el siguiente error: "));
    QVERIFY2(lines[1].endsWith(number), qPrintable(box.text));
    QVERIFY2(lines[3].contains(hint), qPrintable(box.text));
    // Whatever the failure, the hint has to name the server that was tried.
    QVERIFY2(lines[3].contains(QString::fromStdString(server)), qPrintable(box.text));
  }
};

QTEST_MAIN(FailureHintDialogTest)
#include "FailureHintDialogTest.moc"
