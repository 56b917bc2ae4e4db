#include "dialog/QtMessageBox.h"

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include "common/StandardError.h"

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
  // A box is gone once answered; where standard error is the journal a failure also stays
  // there for whoever looks into the run later.
  if (icon != MessageIcon::Information && StandardErrorIsJournal()) {
    WriteToStandardError(title, text, icon);
  }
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

void QtMessageBox::Log(const std::string& text, const std::string& title) const {
  if (StandardErrorIsJournal()) WriteToStandardError(title, text, MessageIcon::Information);
}

}  // namespace torvane::dialog
