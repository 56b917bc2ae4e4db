#include "dialog/QtMessageBox.h"

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include "common/Text.h"

namespace torvane::dialog {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QtMessageBox::QtMessageBox(std::function<void(QMessageBox&)> onShown)
    : onShown_(std::move(onShown)) {}

void QtMessageBox::Show(QWidget* owner, const std::string& text, MessageIcon icon,
                        const std::string& title) const {
  const std::string shown = UnixLineBreaks(text);
  QMessageBox box(BoxIcon(icon), QString::fromStdString(title), QString::fromStdString(shown),
                  QMessageBox::Ok, owner);
  // Failure descriptions come from servers and drivers; they are never markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (onShown_) {
    QTimer::singleShot(0, &box, [this, &box] { onShown_(box); });
  }
  box.exec();
}

}  // namespace torvane::dialog
