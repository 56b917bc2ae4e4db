#include "backup/ConnectionStrings.h"

namespace torvane::backup {

namespace {

constexpr const char* kSqlServerProvider = "SQLOLEDB";

std::string ServerDatabaseLogin(const std::string& provider, const std::string& server,
                                const std::string& database, const dbaccess::Login& login) {
  return "Provider=" + provider + ";Server=" + server + ";Database=" + database +
         ";UID=" + login.user + ";PWD=" + login.password + ";";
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
  return std::string("Provider=") + kSqlServerProvider + ";Server=" + server +
         ";UID=" + login.user + ";PWD=" + login.password;
}

}  // namespace torvane::backup
