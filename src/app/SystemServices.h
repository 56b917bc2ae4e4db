#pragma once

#include <memory>
#include <string>

#include "app/CredentialsReading.h"
#include "app/RunWatchdog.h"
#include "backup/SystemClock.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "discovery/ServerDiscovery.h"
#include "form/DialogServices.h"
#include "settings/NumberLocale.h"
#include "settings/RegistryApi.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"

namespace torvane::app {

// The system's own registry, number locale, ODBC connections, clock and server list, which
// the program's windows (Qt's and Windows' own) and its start without a window reach through
// DialogServices. They live as long as this object.
class SystemServices {
 public:
  // hangReport: how a driver call that the program ends as hung is reported (standard error
  // by default; a box on Windows, whose program has no standard error to see).
  explicit SystemServices(HangReport hangReport = StandardErrorHangReport());
  SystemServices(const SystemServices&) = delete;
  SystemServices& operator=(const SystemServices&) = delete;

  form::DialogServices For(const std::string& applicationName, const std::string& applicationTitle,
                           const std::string& argumentText);

  // Sends the server list's request early when start-up will list the servers (the stored
  // provider is the SQL Server entry).
  void PrepareServerList();

 private:
  std::unique_ptr<settings::RegistryApi> registry_;
  settings::NumberLocale locale_;
  settings::modRegistro registro_;
  settings::UserSettings userSettings_;
  CredentialsReading credentials_;  // before the connections, which take from it
  dbaccess::OdbcConnectionFactory connections_;
  backup::SystemClock clock_;
  std::unique_ptr<discovery::ApplicationFactory> applications_;
};

}  // namespace torvane::app
