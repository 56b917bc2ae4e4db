#include "dbaccess/DiagnosticRecord.h"

#include <algorithm>
#include <string_view>

namespace torvane::dbaccess {

bool IsError(const DiagnosticRecord& record) {
  const std::string_view stateClass = std::string_view(record.state).substr(0, 2);
  return stateClass != "00" && stateClass != "01";
}

bool HasError(const Diagnostics& records) {
  return std::any_of(records.begin(), records.end(), IsError);
}

}  // namespace torvane::dbaccess
