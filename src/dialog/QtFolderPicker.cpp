#include "dialog/QtFolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QList>
#include <QStorageInfo>
#include <QStringList>
#include <QUrl>

namespace torvane::dialog {

namespace {

// The places beside the tree: the root, the user's home and every other mounted volume that
// can be read, as the Windows chooser lists the desktop, the drives and the user's folders.
QList<QUrl> Places() {
  QList<QUrl> places{QUrl::fromLocalFile(QDir::rootPath()), QUrl::fromLocalFile(QDir::homePath())};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || volume.isRoot()) continue;
    const QUrl place = QUrl::fromLocalFile(volume.rootPath());
    if (!places.contains(place) && QDir(volume.rootPath()).isReadable()) places.append(place);
  }
  return places;
}

std::optional<QString> Ask(QWidget& owner, const QString& title) {
  QFileDialog dialog(&owner, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setWindowModality(Qt::WindowModal);
  // The Windows chooser opens at the top of the tree, not in the program's working folder,
  // which says nothing about where the server's backups go.
  dialog.setDirectory(QDir::rootPath());
  dialog.setSidebarUrls(Places());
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
