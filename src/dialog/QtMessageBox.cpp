#include "dialog/QtMessageBox.h"

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <iostream>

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

// The texts come with Windows line breaks; on this platform a lone line feed is the break
// that terminals, logs and Qt's labels all show as one.
std::string UnixLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

QtMessageBox::QtMessageBox(MessageOutput output, std::function<void(QMessageBox&)> onShown)
    : output_(output), onShown_(std::move(onShown)) {}

void QtMessageBox::Show(QWidget* owner, const std::string& text, MessageIcon icon,
                        const std::string& title) const {
  const std::string shown = UnixLineBreaks(text);
  if (output_ == MessageOutput::StandardError) {
    std::cerr << title << ": " << shown << std::endl;
    return;
  }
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
