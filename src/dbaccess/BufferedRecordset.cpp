#include "dbaccess/BufferedRecordset.h"

#include <utility>

#include "common/Failure.h"
#include "common/Text.h"
#include "dbaccess/AdoErrors.h"

namespace torvane::dbaccess {

BufferedRecordset::BufferedRecordset(std::vector<std::string> columns, std::vector<Row> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

bool BufferedRecordset::Eof() const {
  RequireOpen();
  return current_ >= rows_.size();
}

std::optional<std::string> BufferedRecordset::Field(const std::string& name) const {
  RequireCurrentRow();
  const std::string wanted = ToUpperLocale(name);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (ToUpperLocale(columns_[i]) == wanted) {
      const Row& row = rows_[current_];
      return i < row.size() ? row[i] : std::nullopt;
    }
  }
  throw Failure(kErrorItemNotFound, kItemNotFoundText, kAdoRecordsetSource);
}

void BufferedRecordset::MoveNext() {
  RequireCurrentRow();
  ++current_;
}

void BufferedRecordset::Close() {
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
