/*
 * Settles the driver's name by walking a fixed list of preferences over the installed names, so
 * the order of kPreferred decides and not that of the installation.
 */
#include "dbaccess/DriverChoice.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/Text.h"

namespace torvane::dbaccess {

namespace {

constexpr std::array<std::string_view, 5> kPreferred{
    "ODBC Driver 18 for SQL Server",
    "ODBC Driver 17 for SQL Server",
    "SQL Server Native Client 11.0",
    "FreeTDS",
    "SQL Server",
};

}  // namespace

std::optional<std::string> ChooseDriver(const std::optional<std::string>& configured,
                                        const std::vector<std::string>& installed) {
  // A configured name is not looked up among the installed ones; an empty one counts as unset.
  if (configured && !configured->empty()) return configured;
  // Driver names are registry or odbcinst.ini keys, which ignore letter case.
  for (const std::string_view preferred : kPreferred) {
    const auto found = std::find_if(
        installed.begin(), installed.end(),
        [&](const std::string& name) { return EqualsIgnoringAsciiCase(name, preferred); });
    // Gives back the installed spelling rather than the one in kPreferred.
    if (found != installed.end()) return *found;
  }
  return std::nullopt;
}

}  // namespace torvane::dbaccess
