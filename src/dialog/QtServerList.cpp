/*
 * Serves the names to Qt's views as a flat, append-only list.
 */
#include "dialog/QtServerList.h"

namespace torvane::dialog {

int QtServerList::rowCount(const QModelIndex& parent) const {
  // A valid parent is an item, and items have no children.
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant QtServerList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() ||
      (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return {};
  }
  return QString::fromStdString(Item(index.row()));
}

void QtServerList::Append(const std::vector<std::string>& names) {
  if (names.empty()) return;
  const int first = rowCount();
  // The last row is inclusive: two names added to three announce rows 3 to 4.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(names.size()) - 1);
  names_.insert(names_.end(), names.begin(), names.end());
  endInsertRows();
}

}  // namespace torvane::dialog
