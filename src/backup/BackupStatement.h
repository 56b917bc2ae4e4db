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

}  // namespace torvane::backup
