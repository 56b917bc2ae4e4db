#pragma once

#include <string>

#include "dbaccess/Logins.h"

namespace torvane::dbaccess {

// True when the provider description contains "SQL Server", letter case included.
bool IsSqlServerProvider(const std::string& providerDescription);

// "SQLOLEDB" for a SQL Server description, otherwise empty.
std::string ProviderValue(const std::string& providerDescription);

// The OLE DB attribute forms: the one with a database serves both the primary and the
// fallback login. A value is inserted as it stands, except that one which the OLE DB reading
// would misread (a ";" or an opening quote in any value, blanks at the ends of a user name or
// password) is quoted so that it stays one value. The database access layer quotes again for
// its own driver.
std::string DatabaseConnectionString(const std::string& provider, const std::string& server,
                                     const std::string& database, const Login& login);
std::string ServerOnlyConnectionString(const std::string& server, const Login& login);

}  // namespace torvane::dbaccess
