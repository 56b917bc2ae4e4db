#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvane::dbaccess {

// The ODBC driver that stands in for the SQL Server OLE DB provider: the configured one when
// there is one, else the first installed of Microsoft's current drivers, the last SQL Server
// Native Client, FreeTDS and the old driver that ships with Windows. std::nullopt when none
// of them is installed.
std::optional<std::string> ChooseDriver(const std::optional<std::string>& configured,
                                        const std::vector<std::string>& installed);

}  // namespace torvane::dbaccess
