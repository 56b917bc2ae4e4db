#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QtTest>

#include "dialog/QtMessageBox.h"
#include "dialog/QtSpanishTexts.h"

// The window is Spanish, so Qt's own texts inside it must be too, whatever the locale: the run
// under test has LANG=C, where Qt alone would write "OK".
class QtSpanishTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxButtonReadsAceptar() {
    QVERIFY2(torvane::dialog::InstallSpanishQtTexts(*qApp), "Qt's Spanish catalogue is missing");
    QString button;
    const torvane::dialog::QtMessageBox messages([&button](QMessageBox& box) {
      button = box.button(QMessageBox::Ok)->text().remove('&');
      box.accept();
    });
    messages.Show(nullptr, "Copia de base de datos exitosa", torvane::MessageIcon::Information,
                  "torvane-copia");
    QCOMPARE(button, QString("Aceptar"));
  }
};

QTEST_MAIN(QtSpanishTextsTest)
#include "QtSpanishTextsTest.moc"
