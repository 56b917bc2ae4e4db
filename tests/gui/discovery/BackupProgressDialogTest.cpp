#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include "StandinDialogFixture.h"
#include "backup/BackupMessages.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "support/StandinProcess.h"

using torvane::gui::kSqlServer;
using torvane::gui::ShowAndActivate;
using torvane::gui::StandinDialogFixture;
using torvane::support::StandinOptions;
using torvane::support::StandinProcess;

namespace {

torvane::dbaccess::OdbcSettings FreeTds() {
  torvane::dbaccess::OdbcSettings settings;
  settings.driver = "FreeTDS";
  return settings;
}

StandinOptions FiveSecondBackup() {
  StandinOptions options;
  options.backupDelayMs = 5000;
  return options;
}

}  // namespace

// The real window on the real ODBC driver against a stand-in whose backup takes five seconds:
// the message label follows the server's figure while the window takes no input.
class BackupProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theMessageLabelFollowsTheServersFigureAndReturnsToItsDots() {
    StandinDialogFixture::PointDiscoveryAt(1);
    StandinProcess standin(FiveSecondBackup());
    torvane::dbaccess::OdbcConnectionFactory odbc{FreeTds()};
    StandinDialogFixture fixture{"", &odbc};
    fixture.Store(kSqlServer, standin.serverAddress(), "Torvane2k",
                  standin.backupFolder().string() + "/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    auto* label = fixture.Find<QLabel>("lblMensaje");
    auto* cancelar = fixture.Find<QPushButton>("cmdCancelar");
    const QPoint corner = label->pos();

    // The window's thread samples the label while the backup runs; at the first figure the
    // operator presses Esc and clicks Cancelar, which the run must leave unanswered.
    std::vector<QString> captions;
    bool pressed = false;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] {
      if (captions.empty() || captions.back() != label->text()) captions.push_back(label->text());
      if (!pressed && label->text() != "...") {
        pressed = true;
        QTest::keyClick(&fixture.form(), Qt::Key_Escape);
        QTest::mouseClick(cancelar, Qt::LeftButton);
      }
    });
    sampler.start(50);
    QTest::mouseClick(fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.boxes.size(), std::size_t{1}, 30000);
    sampler.stop();

    QCOMPARE(fixture.boxes[0].text, QString(torvane::backup::kBackupSucceeded));
    QVERIFY2(pressed, "a figure was shown while the backup ran");
    const QRegularExpression figure("^Copia en curso: (\\d+) %$");
    int previous = -1;
    int figures = 0;
    for (const QString& caption : captions) {
      if (caption == "...") continue;
      const auto match = figure.match(caption);
      QVERIFY2(match.hasMatch(), qPrintable(caption));
      QVERIFY(match.captured(1).toInt() > previous);
      previous = match.captured(1).toInt();
      ++figures;
    }
    // About one a second for five seconds; a loaded machine may leave out one or two.
    QVERIFY2(figures >= 2, qPrintable(QString::number(figures)));
    QCOMPARE(label->text(), QString("..."));
    QVERIFY2(fixture.form().isVisible(), "Esc and Cancelar were ignored during the run");
    QCOMPARE(label->pos(), corner);
  }
};

QTEST_MAIN(BackupProgressDialogTest)
#include "BackupProgressDialogTest.moc"
