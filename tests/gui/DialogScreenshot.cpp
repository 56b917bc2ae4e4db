// Shows the loaded window on a real X server and saves what the server drew, so that a person
// can check fonts, colours and layout.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <iostream>

#include "DialogFixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: gui_screenshot <fichero.png>" << std::endl;
    return 2;
  }
  QApplication application(argc, argv);
  torvane::gui::DialogFixture fixture;
  fixture.servers.names = {"127.0.0.1,1433", "SRVCOPIAS"};
  fixture.Store(torvane::gui::kSqlServer, "127.0.0.1,1433", "Torvane2k", "D:\\Copias\\");
  auto& form = fixture.form();
  form.Controller().Form_Load();
  form.move(20, 20);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) {
    std::cerr << "la ventana no llego a mostrarse" << std::endl;
    return 1;
  }
  QTest::qWait(300);
  const QPixmap shot = form.screen()->grabWindow(form.winId());
  const QString path = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (shot.isNull() || !shot.save(path)) {
    std::cerr << "no se pudo guardar " << argv[1] << std::endl;
    return 1;
  }
  // Three times larger, for the single-pixel details (the rule, the access-key underlines).
  QString zoomed = path;
  zoomed.replace(QRegularExpression("\\.png$"), "@3x.png");
  shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(zoomed);
  // No window manager draws a title bar here, so the icon is saved on its own.
  QString icon = path;
  icon.replace(QRegularExpression("\\.png$"), "-icon@8x.png");
  form.windowIcon()
      .pixmap(16, 16)
      .scaled(128, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .save(icon);
  std::cout << argv[1] << std::endl;
  return 0;
}
