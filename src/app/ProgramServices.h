#pragma once

#include <string>

#include "backup/Clock.h"
#include "dbaccess/Connection.h"
#include "dbaccess/Logins.h"
#include "discovery/ServerDiscovery.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"

namespace torvane::app {

// Everything outside the dialog that its handlers reach, made once by main, with or without a
// window.
struct ProgramServices {
  const settings::modRegistro& registro;
  const settings::UserSettings& userSettings;
  dbaccess::ConnectionFactory& connections;
  const backup::Clock& clock;
  dbaccess::LoginSource logins;
  discovery::ApplicationFactory& applications;
  std::string programPath;       // argv[0], for the window toolkit
  std::string applicationName;   // titles the backup run's messages, names the user settings
  std::string applicationTitle;  // titles database discovery's message
  std::string argumentText;
};

}  // namespace torvane::app
