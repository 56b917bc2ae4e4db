#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::dbaccess {

// One ODBC diagnostic record, as the driver returned it.
struct DiagnosticRecord {
  std::string state;  // the five-character SQLSTATE
  std::int32_t native = 0;
  std::string message;  // with the driver's bracketed prefixes
};

using Diagnostics = std::vector<DiagnosticRecord>;

// An error rather than a warning or a server's informational message (SQLSTATE class "01").
bool IsError(const DiagnosticRecord& record);

}  // namespace torvane::dbaccess
