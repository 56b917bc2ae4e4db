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
//   [connection]
//   encrypt=mandatory
//   trust_server_certificate=no
//   ca_file=/etc/ssl/certs/servidor.pem
//   [backup]
//   verify=yes
//
// Section and key names ignore letter case; blanks around names and values are dropped;
// lines starting with ";" or "#" are comments. What the file leaves out keeps the value in
// defaults. Other sections and keys are refused, so that a misspelt one does not silently
// leave a login without its password. A login whose section sets its user or password gets
// fileOrigin as its origin.
Logins ParseCredentials(const std::string& text, Logins defaults,
                        const LoginOrigin& fileOrigin = {LoginOriginKind::NamedFile, {}});

// Who besides its owner may read a credentials file.
enum class CredentialsAccess {
  // Nobody: a file of one user (a named one, or the per-user default).
  OwnerOnly,
  // The machine-wide file: it belongs to root, and its group (the accounts that run the
  // scheduled backups) may read it, nobody else.
  RootAndGroup,
};

// Reads the file, refusing it when others than the access allows may read or write it (on
// Windows, where the mode bits say nothing, that check is left to the file's access list).
std::string ReadCredentialsFile(const std::string& path,
                                CredentialsAccess access = CredentialsAccess::OwnerOnly);

}  // namespace torvane::dbaccess
