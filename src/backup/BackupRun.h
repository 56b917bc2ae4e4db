#pragma once

#include <string>

#include "backup/BackupHost.h"
#include "backup/Clock.h"
#include "dbaccess/Connection.h"
#include "dbaccess/Logins.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"

namespace torvane::backup {

// The backup run: the accept handler of the dialog, written against its host so that it runs
// before and without the dialog.
class BackupRun {
 public:
  BackupRun(BackupHost& host, const settings::modRegistro& registro,
            const settings::UserSettings& userSettings, dbaccess::ConnectionFactory& connections,
            const Clock& clock, dbaccess::LoginSource logins, std::string applicationName);

  // Runs the ten steps; no failure leaves it. Returns true when the server made the backup,
  // which the program turns into its exit status after an unattended run.
  bool cmdAceptar_Click();

 private:
  BackupHost& host_;
  const settings::modRegistro& registro_;
  const settings::UserSettings& userSettings_;
  dbaccess::ConnectionFactory& connections_;
  const Clock& clock_;
  dbaccess::LoginSource logins_;
  std::string applicationName_;
};

}  // namespace torvane::backup
