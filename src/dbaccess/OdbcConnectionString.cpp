#include "dbaccess/OdbcConnectionString.h"

#include <algorithm>
#include <string_view>

#include "common/Failure.h"
#include "common/Text.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/ServerName.h"

namespace torvane::dbaccess {

namespace {

constexpr std::string_view kPasswordKeyword = "PWD";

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

std::string PasswordAttribute(const std::string& password, const std::string& driver) {
  const std::optional<std::string> quoted = QuoteOdbcValue(password, driver);
  if (password.empty() || !quoted) return "";
  return std::string(kPasswordKeyword) + "=" + *quoted;
}

bool IsFreeTdsDriver(const std::string& driver) {
  const std::string lower = AsciiLower(driver);
  return lower.find("freetds") != std::string::npos ||
         lower.find("libtdsodbc") != std::string::npos;
}

std::vector<std::string> AttributeKeywords(std::string_view attributes) {
  std::vector<std::string> keywords;
  std::size_t i = 0;
  while (i < attributes.size()) {
    const std::size_t equals = attributes.find('=', i);
    const std::size_t semicolon = attributes.find(';', i);
    if (equals == std::string_view::npos) break;
    if (semicolon < equals) {
      i = semicolon + 1;
      continue;
    }
    keywords.push_back(AsciiLower(TrimBlanks(attributes.substr(i, equals - i))));
    i = equals + 1;
    while (i < attributes.size() && IsBlank(attributes[i])) ++i;
    if (i < attributes.size() && attributes[i] == '{') {
      const std::size_t close = attributes.find('}', i);
      i = close == std::string_view::npos ? attributes.size() : close + 1;
    }
    const std::size_t end = attributes.find(';', i);
    i = end == std::string_view::npos ? attributes.size() : end + 1;
  }
  return keywords;
}

std::string BuildOdbcConnectionString(const OleDbConnectionString& attributes,
                                      const std::string& driver, const std::string& extraAttributes,
                                      const EncryptionSettings& encryption,
                                      const std::string& serverSection) {
  std::string out = "DRIVER={";
  for (const char c : driver) {
    out += c;
    if (c == '}') out += '}';
  }
  out += "};";
  if (serverSection.empty()) {
    Append(out, "SERVER", ServerForDriver(attributes.server.value_or(""), driver), driver);
  } else {
    Append(out, "Servername", serverSection, driver);
  }
  if (attributes.database && !attributes.database->empty()) {
    Append(out, "DATABASE", *attributes.database, driver);
  }
  Append(out, "UID", attributes.user.value_or(""), driver);
  Append(out, kPasswordKeyword, attributes.password.value_or(""), driver);
  if (IsFreeTdsDriver(driver)) out += "TDS_Version=7.4;ClientCharset=UTF-8;";
  const std::string_view extra = TrimBlanks(extraAttributes);
  // Drivers disagree on which of two repeated keywords wins, so the operator's is the only one.
  const std::vector<std::string> overridden = AttributeKeywords(extra);
  for (const auto& [keyword, value] : EncryptionAttributes(encryption, driver)) {
    if (std::find(overridden.begin(), overridden.end(), AsciiLower(keyword)) == overridden.end()) {
      Append(out, keyword, value, driver);
    }
  }
  if (!extra.empty()) {
    out += extra;
    if (extra.back() != ';') out += ';';
  }
  return out;
}

}  // namespace torvane::dbaccess
