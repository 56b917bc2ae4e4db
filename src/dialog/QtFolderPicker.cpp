/*
 * Asks for a folder with Qt's file dialog and returns its path in the platform's notation, or
 * nothing when none was accepted.
 */
#include "dialog/QtFolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace torvane::dialog {

namespace {

std::optional<QString> Ask(QWidget& owner, const QString& title) {
  QFileDialog dialog(&owner, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setWindowModality(Qt::WindowModal);
  // exec returns only once the dialog is closed, so the selection can be read right after it.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

}  // namespace

QtFolderPicker::QtFolderPicker(QWidget& owner) : owner_(owner) {}

std::optional<std::string> QtFolderPicker::PickFolder(const std::string& title) {
  const auto folder = Ask(owner_, QString::fromStdString(title));
  // Only a folder that exists on this machine's file system counts as chosen.
  if (!folder || folder->isEmpty() || !QDir(*folder).exists()) return std::nullopt;
  // Qt writes paths with "/"; on Windows "C:/Copias" becomes "C:\Copias".
  return QDir::toNativeSeparators(*folder).toStdString();
}

}  // namespace torvane::dialog
