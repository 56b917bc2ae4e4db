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

// The Click handler of the server list; no failure leaves it.
void cboServidor_Click(DatabaseDiscoveryHost& host, dbaccess::ConnectionFactory& connections,
                       const dbaccess::LoginSource& logins, const std::string& applicationTitle);

}  // namespace torvane::discovery
