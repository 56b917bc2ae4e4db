/*
 * Builds the backup statement's text, quoting the database name and the path so that neither can
 * end its own quotes early.
 */
#include "backup/BackupStatement.h"

namespace torvane::backup {

namespace {

// Only the closing character is doubled: a[b]c in brackets becomes [a[b]]c].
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

std::string BackupStatement(const std::string& database, const std::string& targetPath) {
  return "BACKUP DATABASE " + DelimitedIdentifier(database) +
         " TO DISK = " + UnicodeStringLiteral(targetPath);
}

}  // namespace torvane::backup
