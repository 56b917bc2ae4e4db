/*
 * Rewrites a server name for the ODBC driver that will receive it. For FreeTDS the name is taken
 * apart into a host and a rest that starts with "," or "\", each part is checked, and the two are
 * joined again with the local address or the default port filled in. Other drivers get the trimmed
 * name. Each refusal goes through Refuse, which quotes the name as it was given.
 */
#include "dbaccess/ServerName.h"

#include <array>
#include <string_view>

#include "common/Failure.h"
#include "common/Text.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/OdbcConnectionString.h"

namespace torvane::dbaccess {

namespace {

// SQL Server's default instance listens there; FreeTDS has no default of its own for it.
constexpr std::string_view kDefaultPort = "1433";
// FreeTDS goes to the loopback address for the local server; a name would be looked up.
constexpr std::string_view kLocalAddress = "127.0.0.1";

// lowerWord must be in lower case; a text shorter than it simply compares unequal.
bool StartsWithWord(std::string_view text, std::string_view lowerWord) {
  return AsciiLower(text.substr(0, lowerWord.size())) == lowerWord;
}

bool IsLocalName(std::string_view host) {
  const std::string lower = AsciiLower(host);
  return lower.empty() || lower == "." || lower == "(local)" || lower == "localhost";
}

bool IsPort(std::string_view text) {
  // Five digits at most also keep the sum below far from overflowing.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

[[noreturn]] void Refuse(const char* sentence, const std::string& server,
                         const std::string& driver) {
  throw Failure(kErrorInvalidSetting, sentence + server, driver);
}

// Named pipes, shared memory and the VIA protocol; FreeTDS speaks only TCP.
constexpr std::array<std::string_view, 3> kOtherProtocols{"np:", "lpc:", "via:"};

std::string ForFreeTds(const std::string& server, const std::string& driver) {
  std::string_view name = TrimBlanks(server);
  if (StartsWithWord(name, "tcp:")) name = TrimBlanks(name.substr(4));
  for (const std::string_view protocol : kOtherProtocols) {
    if (StartsWithWord(name, protocol)) Refuse(kServerProtocolText, server, driver);
  }
  std::string_view host;
  std::string_view rest;
  if (!name.empty() && name.front() == '[') {
    const std::size_t close = name.find(']');
    if (close == std::string_view::npos) Refuse(kServerBracketText, server, driver);
    host = TrimBlanks(name.substr(1, close - 1));
    rest = TrimBlanks(name.substr(close + 1));
    // Only a port or an instance may follow the closing bracket.
    if (host.empty() || (!rest.empty() && rest.front() != ',' && rest.front() != '\\')) {
      Refuse(kServerBracketText, server, driver);
    }
  } else {
    const std::size_t separator = name.find_first_of(",\\");
    // With no separator, substr up to npos takes the whole name.
    host = TrimBlanks(name.substr(0, separator));
    if (separator != std::string_view::npos) rest = name.substr(separator);
  }
  std::string translated(IsLocalName(host) ? kLocalAddress : host);
  const std::string_view value = rest.empty() ? rest : TrimBlanks(rest.substr(1));
  // This also refuses "host," because an empty text is no port.
  if (!rest.empty() && rest.front() == ',' && !IsPort(value)) {
    Refuse(kServerPortText, server, driver);
  }
  // Reached with no rest at all or with a bare "\", as in "host\"; both get the default port.
  if (value.empty()) {
    translated += ',';
    translated += kDefaultPort;
  } else {
    translated += rest.front();
    translated += value;
  }
  return translated;
}

}  // namespace

std::string ServerForDriver(const std::string& server, const std::string& driver) {
  if (IsFreeTdsDriver(driver)) return ForFreeTds(server, driver);
  return std::string(TrimBlanks(server));
}

}  // namespace torvane::dbaccess
