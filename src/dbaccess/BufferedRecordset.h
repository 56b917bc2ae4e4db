#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbaccess/Connection.h"

namespace torvane::dbaccess {

// A forward-only recordset over rows read in full before it is handed out: the statement
// behind it has already been read to its end.
class BufferedRecordset final : public Recordset {
 public:
  using Row = std::vector<std::optional<std::string>>;

  BufferedRecordset(std::vector<std::string> columns, std::vector<Row> rows);

  bool Eof() const override;
  std::optional<std::string> Field(const std::string& name) const override;
  void MoveNext() override;
  void Close() override;

 private:
  void RequireOpen() const;
  void RequireCurrentRow() const;

  std::vector<std::string> columns_;
  std::vector<Row> rows_;
  std::size_t current_ = 0;
  bool open_ = true;
};

}  // namespace torvane::dbaccess
