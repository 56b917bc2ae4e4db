/*
 * Builds the T-SQL text for the backup, its check and its progress query, passing names and paths
 * through one quoting helper so that a delimiter inside them cannot end the token early.
 */
#include "backup/BackupStatement.h"

namespace torvane::backup {

namespace {

// Only the closing delimiter needs doubling: a]b becomes [a]]b], while an inner [ stays as it is.
std::string Enclose(const std::string& text, char open, char close) {
  std::string out(1, open);
  for (const char c : text) {
    out += c;
    if (c == close) out += close;
  }
  out += close;
  return out;
}

}  // namespace

std::string DelimitedIdentifier(const std::string& name) {
  return Enclose(name, '[', ']');
}

std::string UnicodeStringLiteral(const std::string& text) {
  return "N" + Enclose(text, '\'', '\'');
}

std::string BackupStatement(const std::string& database, const std::string& targetPath,
                            bool withChecksum) {
  return "BACKUP DATABASE " + DelimitedIdentifier(database) +
         " TO DISK = " + UnicodeStringLiteral(targetPath) + (withChecksum ? " WITH CHECKSUM" : "");
}

std::string HeaderOnlyStatement(const std::string& targetPath) {
  return "RESTORE HEADERONLY FROM DISK = " + UnicodeStringLiteral(targetPath);
}

std::string VerifyOnlyStatement(const std::string& targetPath, int position) {
  return "RESTORE VERIFYONLY FROM DISK = " + UnicodeStringLiteral(targetPath) +
         " WITH FILE = " + std::to_string(position) + ", CHECKSUM";
}

std::string ProgressQuery(const std::string& database) {
  // DB_ID takes the name as a string, so it goes in as a literal, not in brackets.
  return "SELECT percent_complete FROM sys.dm_exec_requests WHERE command = N'BACKUP DATABASE' "
         "AND database_id = DB_ID(" +
         UnicodeStringLiteral(database) + ")";
}

}  // namespace torvane::backup
