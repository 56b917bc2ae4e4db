/*
 * Serves rows held in memory through a cursor that only moves forward. Every public operation
 * first checks that the recordset is open, and reading or advancing also needs a current row, so
 * callers test Eof before either. Field is const but updates the remembered column, so concurrent
 * calls on one object need a lock.
 */
#include "dbaccess/BufferedRecordset.h"

#include <utility>

#include "common/Failure.h"
#include "common/Text.h"
#include "dbaccess/AdoErrors.h"

namespace torvane::dbaccess {

BufferedRecordset::BufferedRecordset(std::vector<std::string> columns, std::vector<Row> rows)
    : rows_(std::move(rows)) {
  foldedColumns_.reserve(columns.size());
  for (const std::string& column : columns) foldedColumns_.push_back(ToUpperLocale(column));
}

bool BufferedRecordset::Eof() const {
  RequireOpen();
  return current_ >= rows_.size();
}

std::optional<std::string> BufferedRecordset::Field(const std::string& name) const {
  RequireCurrentRow();
  // An empty lastName_ means that nothing is remembered yet, so an empty name is searched for each
  // time.
  if (lastName_.empty() || name != lastName_) {
    const std::string wanted = ToUpperLocale(name);
    std::size_t i = 0;
    while (i < foldedColumns_.size() && foldedColumns_[i] != wanted) ++i;
    // Of columns with equal names the first is found. A failed search throws before the remembered
    // name changes.
    if (i == foldedColumns_.size()) {
      throw Failure(kErrorItemNotFound, kItemNotFoundText, kAdoRecordsetSource);
    }
    lastName_ = name;
    lastColumn_ = i;
  }
  const Row& row = rows_[current_];
  // A row with fewer values than there are columns reads as null in the missing ones.
  return lastColumn_ < row.size() ? row[lastColumn_] : std::nullopt;
}

void BufferedRecordset::MoveNext() {
  RequireCurrentRow();
  ++current_;
}

void BufferedRecordset::Close() {
  // A second Close therefore raises the closed-object failure.
  RequireOpen();
  open_ = false;
  rows_.clear();
}

void BufferedRecordset::RequireOpen() const {
  if (!open_) throw Failure(kErrorObjectClosed, kObjectClosedText, kAdoRecordsetSource);
}

void BufferedRecordset::RequireCurrentRow() const {
  RequireOpen();
  if (current_ >= rows_.size()) {
    throw Failure(kErrorNoCurrentRecord, kNoCurrentRecordText, kAdoRecordsetSource);
  }
}

}  // namespace torvane::dbaccess
