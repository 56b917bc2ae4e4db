#include "dbaccess/OdbcConnectionString.h"

#include <string_view>

#include "common/Failure.h"
#include "common/Text.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/ServerName.h"

namespace torvane::dbaccess {

namespace {

void Append(std::string& out, std::string_view keyword, const std::string& value,
            const std::string& driver) {
  const std::optional<std::string> quoted = QuoteOdbcValue(value, driver);
  if (!quoted) {
    throw Failure(kErrorUnspecified,
                  std::string(kInvalidAttributeText) + ": " + std::string(keyword), driver);
  }
  out += keyword;
  out += '=';
  out += *quoted;
  out += ';';
}

}  // namespace

std::optional<std::string> QuoteOdbcValue(const std::string& value, const std::string& driver) {
  const bool needsBraces = value.find_first_of(";{}") != std::string::npos ||
                           (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
  if (!needsBraces) return value;
  const bool freeTds = IsFreeTdsDriver(driver);
  if (freeTds && value.find("};") != std::string::npos) return std::nullopt;
  std::string quoted = "{";
  for (const char c : value) {
    quoted += c;
    if (c == '}' && !freeTds) quoted += '}';
  }
  quoted += '}';
  return quoted;
}

bool IsFreeTdsDriver(const std::string& driver) {
  const std::string lower = AsciiLower(driver);
  return lower.find("freetds") != std::string::npos ||
         lower.find("libtdsodbc") != std::string::npos;
}

std::string BuildOdbcConnectionString(const OleDbConnectionString& attributes,
                                      const std::string& driver,
                                      const std::string& extraAttributes) {
  std::string out = "DRIVER={";
  for (const char c : driver) {
    out += c;
    if (c == '}') out += '}';
  }
  out += "};";
  Append(out, "SERVER", ServerForDriver(attributes.server.value_or(""), driver), driver);
  if (attributes.database && !attributes.database->empty()) {
    Append(out, "DATABASE", *attributes.database, driver);
  }
  Append(out, "UID", attributes.user.value_or(""), driver);
  Append(out, "PWD", attributes.password.value_or(""), driver);
  if (IsFreeTdsDriver(driver)) out += "TDS_Version=7.4;ClientCharset=UTF-8;";
  const std::string_view extra = TrimBlanks(extraAttributes);
  if (!extra.empty()) {
    out += extra;
    if (extra.back() != ';') out += ';';
  }
  return out;
}

}  // namespace torvane::dbaccess
