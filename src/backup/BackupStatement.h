#pragma once

#include <string>

namespace torvane::backup {

// The name as a T-SQL delimited identifier: in square brackets, each "]" doubled.
std::string DelimitedIdentifier(const std::string& name);

// The text as a T-SQL Unicode string literal: N'...', each "'" doubled. The N prefix keeps
// characters outside the server's code page intact in the path.
std::string UnicodeStringLiteral(const std::string& text);

// A full backup with the server's default options: "BACKUP DATABASE [db] TO DISK = N'path'".
std::string BackupStatement(const std::string& database, const std::string& targetPath);

// The services of the server and the accounts they run as; the database engine's row is the
// one whose name starts "SQL Server (" (the agent's starts "SQL Server Agent (").
inline constexpr const char* kServiceAccountQuery =
    "SELECT servicename, service_account FROM sys.dm_server_services";
inline constexpr const char* kServiceNameColumn = "servicename";
inline constexpr const char* kServiceAccountColumn = "service_account";
inline constexpr const char* kEngineServicePrefix = "SQL Server (";

}  // namespace torvane::backup
