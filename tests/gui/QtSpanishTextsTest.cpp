#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "dialog/QtFolderPicker.h"
#include "dialog/QtMessageBox.h"
#include "dialog/QtSpanishTexts.h"

namespace {

// Qt's own English for what the folder dialog shows; none of it may show in the window.
const QStringList kEnglish{"Look in:",
                           "Back",
                           "Forward",
                           "Parent Directory",
                           "Create New Folder",
                           "List View",
                           "Detail View",
                           "File name:",
                           "Directory:",
                           "Files of type:",
                           "&Choose",
                           "Choose",
                           "&Open",
                           "Cancel",
                           "Directories",
                           "Name",
                           "Size",
                           "Type",
                           "Kind",
                           "Date Modified",
                           "Folder",
                           "Drive",
                           "File",
                           "Computer",
                           "&Rename",
                           "&Delete",
                           "Show &hidden files",
                           "&New Folder"};

// Every text the dialog shows: labels, buttons and their tips, list entries, menu actions, the
// columns' headings and the type of each folder listed.
QStringList TextsOf(QFileDialog& dialog) {
  QStringList texts;
  for (auto* label : dialog.findChildren<QLabel*>()) texts << label->text();
  for (auto* button : dialog.findChildren<QAbstractButton*>()) {
    texts << button->text() << button->toolTip();
  }
  for (auto* list : dialog.findChildren<QComboBox*>()) {
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  }
  for (auto* action : dialog.findChildren<QAction*>()) texts << action->text();
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    for (int column = 0; column < model->columnCount(); ++column) {
      texts << model->headerData(column, Qt::Horizontal).toString();
    }
    const QModelIndex root = model->index(QDir::rootPath());
    for (int row = 0; row < model->rowCount(root); ++row) {
      texts << model->index(row, 2, root).data().toString();
    }
  }
  texts.removeAll(QString());
  return texts;
}

// The type column is filled by a thread of the model's own: ready once the root's folders
// have their type.
bool TypesListed(QFileDialog& dialog) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (model == nullptr) return false;
  const QModelIndex root = model->index(QDir::rootPath());
  return model->rowCount(root) > 0 && !model->index(0, 2, root).data().toString().isEmpty();
}

}  // namespace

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

  // The Windows chooser starts at the top of the tree; here that is the file system's root,
  // with the home folder and the mounted volumes beside it.
  void folderDialogIsSpanishAndStartsAtTheTop() {
    QVERIFY2(torvane::dialog::InstallSpanishQtTexts(*qApp), "Qt's Spanish catalogue is missing");
    QWidget owner;
    owner.show();
    QString directory;
    QList<QUrl> places;
    QStringList texts;
    bool listed = false;
    auto* poll = new QTimer(&owner);
    int ticks = 0;
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      listed = TypesListed(*dialog);
      if (!listed && ++ticks < 1000) return;
      poll->stop();
      directory = dialog->directory().absolutePath();
      places = dialog->sidebarUrls();
      texts = TextsOf(*dialog);
      dialog->reject();
    });
    poll->start(10);

    torvane::dialog::QtFolderPicker picker(owner);
    QCOMPARE(picker.PickFolder("Seleccione la carpeta de destino"), std::nullopt);

    QVERIFY2(listed, "the root's folders never got their type");
    QCOMPARE(directory, QDir::rootPath());
    QVERIFY(places.contains(QUrl::fromLocalFile(QDir::rootPath())));
    QVERIFY(places.contains(QUrl::fromLocalFile(QDir::homePath())));
    QVERIFY2(texts.contains("Carpeta"), qPrintable(texts.join(" | ")));
    QStringList english;
    for (const QString& text : texts) {
      if (kEnglish.contains(text)) english << text;
    }
    QVERIFY2(english.isEmpty(), qPrintable("in English: " + english.join(", ")));
  }
};

QTEST_MAIN(QtSpanishTextsTest)
#include "QtSpanishTextsTest.moc"
