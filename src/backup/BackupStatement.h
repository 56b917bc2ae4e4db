#pragma once

#include <string>

namespace torvane::backup {

// The name as a T-SQL delimited identifier: in square brackets, each "]" doubled.
std::string DelimitedIdentifier(const std::string& name);

// The text as a T-SQL Unicode string literal: N'...', each "'" doubled. The N prefix keeps
// characters outside the server's code page intact in the path.
std::string UnicodeStringLiteral(const std::string& text);

// A full backup with the server's default options: "BACKUP DATABASE [db] TO DISK = N'path'";
// with the checksum, " WITH CHECKSUM" follows, so that the server checks every page it reads
// and records a checksum of the set that a verification can compare.
std::string BackupStatement(const std::string& database, const std::string& targetPath,
                            bool withChecksum = false);

// The backup sets that the file holds, one row each ("Position", "DatabaseName", ...).
std::string HeaderOnlyStatement(const std::string& targetPath);

// Checks that the set at that position is complete and readable, and its checksum.
std::string VerifyOnlyStatement(const std::string& targetPath, int position);

// How far the server has come with each backup of the database that runs now: one row per
// request, "percent_complete" from 0 to 100. A login without VIEW SERVER STATE sees only its
// own session, so no row.
std::string ProgressQuery(const std::string& database);

// The services of the server and the accounts they run as; the database engine's row is the
// one whose name starts "SQL Server (" (the agent's starts "SQL Server Agent (").
inline constexpr const char* kServiceAccountQuery =
    "SELECT servicename, service_account FROM sys.dm_server_services";
inline constexpr const char* kServiceNameColumn = "servicename";
inline constexpr const char* kServiceAccountColumn = "service_account";
inline constexpr const char* kEngineServicePrefix = "SQL Server (";

}  // namespace torvane::backup
