#include "backup/ConnectionStrings.h"

namespace torvane::backup {

namespace {

constexpr const char* kSqlServerProvider = "SQLOLEDB";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A value goes in as it stands unless the OLE DB reading of the string would take a
// different value from it: a ";" would end it early and let the rest name other attributes
// (another server, another login), and an opening quote would be taken as quoting. Such a
// value is enclosed in double quotes, each inner double quote doubled. Names lose their
// surrounding blanks in that reading, as they did under ADO; a login keeps them, since a
// password is only right as typed.
std::string Quoted(const std::string& value) {
  std::string quoted = "\"";
  for (const char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

bool WouldBeMisread(const std::string& value) {
  return !value.empty() &&
         (value.find(';') != std::string::npos || value.front() == '"' || value.front() == '\'');
}

std::string Name(const std::string& value) {
  return WouldBeMisread(value) ? Quoted(value) : value;
}

std::string Credential(const std::string& value) {
  const bool blankEnds = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  return WouldBeMisread(value) || blankEnds ? Quoted(value) : value;
}

std::string ServerDatabaseLogin(const std::string& provider, const std::string& server,
                                const std::string& database, const dbaccess::Login& login) {
  return "Provider=" + Name(provider) + ";Server=" + Name(server) + ";Database=" + Name(database) +
         ";UID=" + Credential(login.user) + ";PWD=" + Credential(login.password) + ";";
}

}  // namespace

bool IsSqlServerProvider(const std::string& providerDescription) {
  return providerDescription.find("SQL Server") != std::string::npos;
}

std::string ProviderValue(const std::string& providerDescription) {
  return IsSqlServerProvider(providerDescription) ? kSqlServerProvider : "";
}

std::string PrimaryConnectionString(const std::string& provider, const std::string& server,
                                    const std::string& database, const dbaccess::Login& login) {
  return ServerDatabaseLogin(provider, server, database, login);
}

std::string FallbackConnectionString(const std::string& provider, const std::string& server,
                                     const std::string& database, const dbaccess::Login& login) {
  return ServerDatabaseLogin(provider, server, database, login);
}

std::string ServerOnlyConnectionString(const std::string& server, const dbaccess::Login& login) {
  return std::string("Provider=") + kSqlServerProvider + ";Server=" + Name(server) +
         ";UID=" + Credential(login.user) + ";PWD=" + Credential(login.password);
}

}  // namespace torvane::backup
