#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "StandinDialogFixture.h"

using torvane::gui::ShowAndActivate;
using torvane::gui::StandinDialogFixture;

namespace {

// Waits for the folder dialog to come up inside the click, then lets the test answer it.
void WhenTheFolderDialogIsUp(std::function<void(QFileDialog&)> answer) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(*dialog);
  });
  poll->start(10);
}

}  // namespace

// Qt's own folder dialog, answered as the operator would: no test hook in between.
class FolderDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void choosingAFolderFillsTheDestinationAndMovesTheFocus() {
    StandinDialogFixture fixture;
    ShowAndActivate(fixture.form());
    auto* destination = fixture.Find<QLineEdit>("txtDestino");
    destination->setText("escrito");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("Copias"));
    const QString chosen = QDir(folder.path()).filePath("Copias");
    bool seen = false;
    WhenTheFolderDialogIsUp([&](QFileDialog& dialog) {
      seen = true;
      QCOMPARE(dialog.windowTitle(), QString("Seleccione la carpeta de destino"));
      QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
      QVERIFY(dialog.testOption(QFileDialog::ShowDirsOnly));
      QVERIFY(dialog.isModal());
      QCOMPARE(dialog.parentWidget(), &fixture.form());
      dialog.setDirectory(folder.path());
      dialog.selectFile(chosen);
      static_cast<QDialog&>(dialog).accept();
    });

    QTest::mouseClick(fixture.Find<QPushButton>("cmdExaminar"), Qt::LeftButton);

    QVERIFY(seen);
    QCOMPARE(destination->text(), QDir::toNativeSeparators(chosen) + "\\");
    // The window's own focus: the offscreen platform has no window manager to give the
    // activation back to the window once the folder dialog has closed.
    QTRY_COMPARE(fixture.form().focusWidget(), fixture.Find<QWidget>("cmdAceptar"));
  }

  void cancellingChangesNothing() {
    StandinDialogFixture fixture;
    ShowAndActivate(fixture.form());
    auto* destination = fixture.Find<QLineEdit>("txtDestino");
    destination->setText("escrito");
    auto* examinar = fixture.Find<QPushButton>("cmdExaminar");
    examinar->setFocus();
    bool seen = false;
    WhenTheFolderDialogIsUp([&](QFileDialog& dialog) {
      seen = true;
      dialog.reject();
    });

    QTest::mouseClick(examinar, Qt::LeftButton);

    QVERIFY(seen);
    QCOMPARE(destination->text(), QString("escrito"));
    QTest::qWait(50);
    QCOMPARE(fixture.form().focusWidget(), examinar);
    QVERIFY(fixture.boxes.empty());
  }
};

QTEST_MAIN(FolderDialogTest)
#include "FolderDialogTest.moc"
