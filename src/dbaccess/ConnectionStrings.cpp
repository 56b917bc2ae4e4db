#include "dbaccess/ConnectionStrings.h"

#include "common/Text.h"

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
  std::string quoted = "\"";
  for (const char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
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

}  // namespace

bool IsSqlServerProvider(const std::string& providerDescription) {
  return providerDescription.find("SQL Server") != std::string::npos;
}

std::string ProviderValue(const std::string& providerDescription) {
  return IsSqlServerProvider(providerDescription) ? kSqlServerProvider : "";
}

std::string DatabaseConnectionString(const std::string& provider, const std::string& server,
                                     const std::string& database, const Login& login) {
  return "Provider=" + Name(provider) + ";Server=" + Name(server) + ";Database=" + Name(database) +
         ";UID=" + Credential(login.user) + ";PWD=" + Credential(login.password) + ";";
}

std::string ServerOnlyConnectionString(const std::string& server, const Login& login) {
  return std::string("Provider=") + kSqlServerProvider + ";Server=" + Name(server) +
         ";UID=" + Credential(login.user) + ";PWD=" + Credential(login.password);
}

}  // namespace torvane::dbaccess
