#pragma once

#include "backup/BackupHost.h"
#include "backup/BackupRun.h"
#include "form/DialogServices.h"

namespace torvane::form {

// The backup run that Aceptar starts, over the services the program handed to the form; true
// when it ended without an error report.
inline bool cmdAceptar_Click(backup::BackupHost& host, const DialogServices& services) {
  backup::BackupRun run(host, services.registro, services.userSettings, services.connections,
                        services.clock, services.logins, services.applicationName);
  return run.cmdAceptar_Click();
}

}  // namespace torvane::form
