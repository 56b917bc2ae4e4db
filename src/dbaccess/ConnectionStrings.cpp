#include "dbaccess/ConnectionStrings.h"

#include <vector>

#include "common/Text.h"
#include "common/Wipe.h"

namespace torvane::dbaccess {

namespace {

constexpr const char* kSqlServerProvider = "SQLOLEDB";

// A value goes in as it stands unless the OLE DB reading of the string would take a
// different value from it: a ";" would end it early and let the rest name other attributes
// (another server, another login), an opening quote would be taken as quoting, and a
// leading "=" would be read into the keyword. Such a value is enclosed in double quotes,
// each inner double quote doubled. Names lose their surrounding blanks in that reading, as
// they did under ADO; a login keeps them, since a password is only right as typed.
std::string Quoted(const std::string& value) {
  // Room for the worst case at once: a password's text must not grow through blocks that are
  // freed unwiped.
  std::string quoted;
  quoted.reserve(2 * value.size() + 2);
  quoted += '"';
  for (const char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

// The reading skips blanks before it looks for an opening quote, and takes a "=" right
// after the keyword's own as part of the keyword ("==" stands for "=" there).
bool WouldBeMisread(const std::string& value) {
  if (value.empty()) return false;
  const std::size_t first = value.find_first_not_of(" \t\r\n");
  return value.find(';') != std::string::npos || value.front() == '=' ||
         (first != std::string::npos && (value[first] == '"' || value[first] == '\''));
}

std::string Name(const std::string& value) {
  return WouldBeMisread(value) ? Quoted(value) : value;
}

std::string Credential(const std::string& value) {
  const bool blankEnds = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  return WouldBeMisread(value) || blankEnds ? Quoted(value) : value;
}

// The string is written into one buffer of its final size, and the password's quoted form is
// wiped, so that the only copy of the password is the string returned.
std::string WithLogin(const std::vector<std::string>& head, const Login& login, const char* end) {
  std::string password = Credential(login.password);
  const WipeOnExit wipePassword(password);
  const std::string user = Credential(login.user);
  std::size_t size = user.size() + password.size() + 16;
  for (const std::string& part : head) size += part.size();
  std::string out;
  out.reserve(size);
  for (const std::string& part : head) out += part;
  out += ";UID=";
  out += user;
  out += ";PWD=";
  out += password;
  out += end;
  return out;
}

}  // namespace

bool IsSqlServerProvider(const std::string& providerDescription) {
  return providerDescription.find("SQL Server") != std::string::npos;
}

std::string ProviderValue(const std::string& providerDescription) {
  return IsSqlServerProvider(providerDescription) ? kSqlServerProvider : "";
}

std::string DatabaseConnectionString(const std::string& provider, const std::string& server,
                                     const std::string& database, const Login& login) {
  return WithLogin(
      {"Provider=" + Name(provider) + ";Server=" + Name(server) + ";Database=" + Name(database)},
      login, ";");
}

std::string ServerOnlyConnectionString(const std::string& server, const Login& login) {
  return WithLogin({std::string("Provider=") + kSqlServerProvider + ";Server=" + Name(server)},
                   login, "");
}

}  // namespace torvane::dbaccess
