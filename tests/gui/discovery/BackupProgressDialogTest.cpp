#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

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

StandinOptions SlowBackup(int milliseconds) {
  StandinOptions options;
  options.backupDelayMs = milliseconds;
  return options;
}

// The window with the stand-in's values stored and loaded, and a sampler on the window's
// thread that keeps each new caption of lblMensaje while the backup runs.
class Scene {
 public:
  explicit Scene(int backupMs) : standin(SlowBackup(backupMs)) {
    StandinDialogFixture::PointDiscoveryAt(1);
    fixture.Store(kSqlServer, standin.serverAddress(), "Torvane2k",
                  standin.backupFolder().string() + "/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    auto* label = fixture.Find<QLabel>("lblMensaje");
    QObject::connect(&sampler, &QTimer::timeout, [this, label] {
      if (captions.empty() || captions.back() != label->text()) captions.push_back(label->text());
      if (onFigure && label->text() != "...") std::exchange(onFigure, nullptr)();
    });
    sampler.start(50);
  }

  // What the operator does once, at the first figure.
  void OnFigure(std::function<void()> action) { onFigure = std::move(action); }

  StandinProcess standin;
  torvane::dbaccess::OdbcConnectionFactory odbc{FreeTds()};
  StandinDialogFixture fixture{"", &odbc};
  std::vector<QString> captions;
  std::function<void()> onFigure;
  QTimer sampler;
};

}  // namespace

// The real window on the real ODBC driver against a stand-in whose backup is slow: the message
// label follows the server's figure while the window takes no input but Cancelar.
class BackupProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theMessageLabelFollowsTheServersFigureAndReturnsToItsDots() {
    Scene scene(5000);
    auto* label = scene.fixture.Find<QLabel>("lblMensaje");
    const QPoint corner = label->pos();
    // At the first figure the operator tries to close the window, which must stay.
    bool closed = false;
    scene.OnFigure([&] { closed = scene.fixture.form().close(); });

    QTest::mouseClick(scene.fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(scene.fixture.boxes.size(), std::size_t{1}, 30000);

    QCOMPARE(scene.fixture.boxes[0].text, QString(torvane::backup::kBackupSucceeded));
    const QRegularExpression figure("^Copia en curso: (\\d+) %$");
    int previous = -1;
    int figures = 0;
    for (const QString& caption : scene.captions) {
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
    QCOMPARE(label->pos(), corner);
    QVERIFY2(!closed && scene.fixture.form().isVisible(), "the window stayed open");
  }

  void escDuringTheBackupCancelsItOnTheServer() {
    Scene scene(30000);
    scene.OnFigure([&] { QTest::keyClick(&scene.fixture.form(), Qt::Key_Escape); });

    QTest::mouseClick(scene.fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(scene.fixture.boxes.size(), std::size_t{1}, 30000);

    QVERIFY2(
        scene.fixture.boxes[0].text.contains("Copia de base de datos cancelada por el operador"),
        qPrintable(scene.fixture.boxes[0].text));
    QVERIFY(scene.fixture.form().isVisible());
    QCOMPARE(scene.fixture.Find<QLabel>("lblMensaje")->text(), QString("..."));
    QVERIFY(scene.standin.WaitForEvent("backup"));
    QCOMPARE(scene.standin.events("backup").at(0).at("outcome").get<std::string>(),
             std::string("cancelled"));
    QVERIFY(std::filesystem::is_empty(scene.standin.backupFolder()));
  }

  void cancelarDuringTheBackupCancelsIt() {
    Scene scene(30000);
    scene.OnFigure(
        [&] { QTest::mouseClick(scene.fixture.Find<QPushButton>("cmdCancelar"), Qt::LeftButton); });

    QTest::mouseClick(scene.fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(scene.fixture.boxes.size(), std::size_t{1}, 30000);

    QVERIFY(scene.fixture.boxes[0].text.contains("cancelada por el operador"));
    QVERIFY2(scene.fixture.form().isVisible(), "Cancelar stops the backup; it closes nothing");
  }
};

QTEST_MAIN(BackupProgressDialogTest)
#include "BackupProgressDialogTest.moc"
