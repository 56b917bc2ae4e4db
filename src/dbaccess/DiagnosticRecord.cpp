/*
 * Tells errors from the rest by the SQLSTATE's first two characters: 01004 is none, while 42000 or
 * an empty state counts as one.
 */
#include "dbaccess/DiagnosticRecord.h"

#include <string_view>

namespace torvane::dbaccess {

bool IsError(const DiagnosticRecord& record) {
  const std::string_view stateClass = std::string_view(record.state).substr(0, 2);
  return stateClass != "00" && stateClass != "01";
}

}  // namespace torvane::dbaccess
