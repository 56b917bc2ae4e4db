#pragma once

#include <string>

#include "common/WindowHost.h"
#include "dbaccess/Connection.h"
#include "dbaccess/Logins.h"

namespace torvane::discovery {

// What database discovery needs of the dialog.
class DatabaseDiscoveryHost : public WindowHost {
 public:
  virtual std::string ProviderText() = 0;
  virtual std::string ServerText() = 0;
  virtual void SetDatabaseText(const std::string& text) = 0;
};

// What a pick in the server list does: asks that server for its databases (sp_databases) and
// puts the last one whose name holds "TORV" into the database field; a failure is shown as a
// warning and goes no further.
void FindApplicationDatabase(DatabaseDiscoveryHost& host, dbaccess::ConnectionFactory& connections,
                             const dbaccess::LoginSource& logins,
                             const std::string& applicationTitle);

}  // namespace torvane::discovery
