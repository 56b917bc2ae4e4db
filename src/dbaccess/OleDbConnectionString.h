#pragma once

#include <optional>
#include <string>

namespace torvane::dbaccess {

// The attributes of an OLE DB connection string that the SQL Server provider takes, each
// absent when the string does not name it.
struct OleDbConnectionString {
  std::optional<std::string> provider;
  std::optional<std::string> server;
  std::optional<std::string> database;
  std::optional<std::string> user;
  std::optional<std::string> password;

  // Reads the text by the OLE DB rules: keywords in any letter case with "==" standing for
  // "=", values trimmed unless quoted in ' or " (the quote doubled inside), the last of a
  // repeated keyword winning. Raises the service components' failure on a malformed string;
  // its text never repeats the input, which holds a password.
  static OleDbConnectionString Parse(const std::string& text);
};

}  // namespace torvane::dbaccess
