#pragma once

#include <string>

#include "dbaccess/Logins.h"

namespace torvane::dbaccess {

// The logins of a credentials file in INI form:
//
//   [primary]
//   user=sa
//   password=...
//   [fallback]
//   user=sistema
//   password=...
//
// Section and key names ignore letter case; blanks around names and values are dropped;
// lines starting with ";" or "#" are comments. What the file leaves out keeps the value in
// defaults. Other sections and keys are refused, so that a misspelt one does not silently
// leave a login without its password.
Logins ParseCredentials(const std::string& text, Logins defaults);

// Reads the file, refusing it when anyone but its owner may read or write it (on Windows,
// where the mode bits say nothing, that check is left to the file's access list).
std::string ReadCredentialsFile(const std::string& path);

}  // namespace torvane::dbaccess
