#include "dbaccess/DriverChoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace torvane::dbaccess {

namespace {

constexpr std::array<std::string_view, 5> kPreferred{
    "ODBC Driver 18 for SQL Server",
    "ODBC Driver 17 for SQL Server",
    "SQL Server Native Client 11.0",
    "FreeTDS",
    "SQL Server",
};

// Driver names are registry or odbcinst.ini keys, which ignore letter case.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::optional<std::string> ChooseDriver(const std::optional<std::string>& configured,
                                        const std::vector<std::string>& installed) {
  if (configured && !configured->empty()) return configured;
  for (const std::string_view preferred : kPreferred) {
    const auto found =
        std::find_if(installed.begin(), installed.end(),
                     [&](const std::string& name) { return SameName(name, preferred); });
    if (found != installed.end()) return *found;
  }
  return std::nullopt;
}

}  // namespace torvane::dbaccess
