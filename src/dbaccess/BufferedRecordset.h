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

  // The column names upper-cased once for the result; a handler asks for the same field on
  // every row, so the last name asked for keeps its position.
  std::vector<std::string> foldedColumns_;
  mutable std::string lastName_;
  mutable std::size_t lastColumn_ = 0;
  std::vector<Row> rows_;
  std::size_t current_ = 0;
  bool open_ = true;
};

}  // namespace torvane::dbaccess
