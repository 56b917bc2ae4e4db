/*
 * Turns the parsed OLE DB attributes into one ODBC string: driver, server, database, login,
 * FreeTDS's fixed attributes, encryption and last the operator's extras. Append passes each value
 * through QuoteOdbcValue and raises a failure when it has no quoted form; the driver's name is
 * braced separately, and the extras go in as written. PasswordAttribute repeats the quoting of the
 * password, so that its result can be searched for in a driver's message that echoes the string.
 */
#include "dbaccess/OdbcConnectionString.h"

#include <algorithm>
#include <string_view>

#include "common/Failure.h"
#include "common/Text.h"
#include "common/Wipe.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/ServerName.h"

namespace torvane::dbaccess {

namespace {

constexpr std::string_view kPasswordKeyword = "PWD";

// The quoted form of a value may be a password's: it is wiped once copied.
void Append(std::string& out, std::string_view keyword, const std::string& value,
            const std::string& driver) {
  std::optional<std::string> quoted = QuoteOdbcValue(value, driver);
  if (!quoted) {
    throw Failure(kErrorUnspecified,
                  std::string(kInvalidAttributeText) + ": " + std::string(keyword), driver);
  }
  const WipeOnExit wipeQuoted(*quoted);
  out += keyword;
  out += '=';
  out += *quoted;
  out += ';';
}

}  // namespace

std::optional<std::string> QuoteOdbcValue(const std::string& value, const std::string& driver) {
  // An "=" needs no braces, since the first one has already ended the keyword: "a=b" stays bare,
  // while "a;b" becomes "{a;b}".
  const bool needsBraces = value.find_first_of(";{}") != std::string::npos ||
                           (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
  if (!needsBraces) return value;
  const bool freeTds = IsFreeTdsDriver(driver);
  if (freeTds && value.find("};") != std::string::npos) return std::nullopt;
  // Room for the worst case at once, so that no freed block keeps part of a password.
  std::string quoted;
  quoted.reserve(2 * value.size() + 2);
  quoted += '{';
  for (const char c : value) {
    quoted += c;
    // For "a}b" this gives "{a}}b}", or "{a}b}" for FreeTDS. A value of nothing but "}" doubles
    // every character, which is where the reserved 2n + 2 comes from.
    if (c == '}' && !freeTds) quoted += '}';
  }
  quoted += '}';
  return quoted;
}

std::string PasswordAttribute(const std::string& password, const std::string& driver) {
  std::optional<std::string> quoted = QuoteOdbcValue(password, driver);
  // An empty result also switches off the search for an echoed password in FailureFromDiagnostics.
  if (password.empty() || !quoted) return "";
  const WipeOnExit wipeQuoted(*quoted);
  std::string attribute;
  // The exact final length: "a;b" gives "PWD={a;b}", that is 3 + 1 + 5 characters. There is no
  // closing ";", as the next attribute's separator is not part of the password.
  attribute.reserve(kPasswordKeyword.size() + 1 + quoted->size());
  attribute += kPasswordKeyword;
  attribute += '=';
  attribute += *quoted;
  return attribute;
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
    // A piece without "=" names no keyword and is skipped: in "foo;Encrypt=yes" the ";" at 3 comes
    // before the "=" at 11, so reading resumes at 4. With no ";" left, npos is the largest value
    // and the test is false.
    if (semicolon < equals) {
      i = semicolon + 1;
      continue;
    }
    keywords.push_back(AsciiLower(TrimBlanks(attributes.substr(i, equals - i))));
    i = equals + 1;
    while (i < attributes.size() && IsBlank(attributes[i])) ++i;
    // Jumping past the closing brace first keeps the search for ";" out of the value:
    // "A={x;y=z};B=1" yields "a" and "b", not "y". An unclosed brace takes the rest of the text.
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
  // The string ends up holding the password: it is given its room at once, so that it never
  // moves and leaves a copy in a freed block.
  std::size_t room = 2 * (driver.size() + extraAttributes.size()) + 256;
  for (const auto* value :
       {&attributes.server, &attributes.database, &attributes.user, &attributes.password}) {
    // Twice the size allows for doubled braces, and 16 for the rest: "DATABASE" with "=", two
    // enclosing braces and ";" takes 12.
    room += *value ? 2 * (*value)->size() + 16 : 0;
  }
  std::string out;
  out.reserve(room + serverSection.size());
  out += "DRIVER={";
  for (const char c : driver) {
    out += c;
    // Doubled for FreeTDS too, unlike in QuoteOdbcValue: "A}B" is written as "DRIVER={A}}B};".
    if (c == '}') out += '}';
  }
  out += "};";
  // With a section given, the server attribute is not used at all.
  if (serverSection.empty()) {
    Append(out, "SERVER", ServerForDriver(attributes.server.value_or(""), driver), driver);
  } else {
    Append(out, "Servername", serverSection, driver);
  }
  // A missing or empty database is left out, whereas UID and PWD are written even when empty.
  if (attributes.database && !attributes.database->empty()) {
    Append(out, "DATABASE", *attributes.database, driver);
  }
  Append(out, "UID", attributes.user.value_or(""), driver);
  // Both branches of the conditional below are const strings, so it binds to the stored password
  // itself; value_or would make a temporary copy that nothing wipes.
  const std::string none;
  Append(out, kPasswordKeyword, attributes.password ? *attributes.password : none, driver);
  if (IsFreeTdsDriver(driver)) out += "TDS_Version=7.4;ClientCharset=UTF-8;";
  const std::string_view extra = TrimBlanks(extraAttributes);
  // Drivers disagree on which of two repeated keywords wins, so the operator's is the only one.
  const std::vector<std::string> overridden = AttributeKeywords(extra);
  for (const auto& [keyword, value] : EncryptionAttributes(encryption, driver)) {
    // Both sides are lower-cased, so "encrypt=no" among the extras suppresses a generated
    // "Encrypt".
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
