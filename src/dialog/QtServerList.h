#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace torvane::dialog {

// The items of the server list. Discovery appends them in bursts of up to 32,767 names: each
// burst is one insertion for the list and its view (Qt's own item model makes an object and
// a change signal per name), and a name becomes Qt's text only when something shows it.
class QtServerList final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Append(const std::vector<std::string>& names);
  const std::string& Item(int row) const { return names_.at(static_cast<std::size_t>(row)); }

 private:
  std::vector<std::string> names_;
};

}  // namespace torvane::dialog
