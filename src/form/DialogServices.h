#pragma once

#include <string>

#include "backup/Clock.h"
#include "dbaccess/Connection.h"
#include "dbaccess/Logins.h"
#include "discovery/ServerDiscovery.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"

namespace torvane::form {

// Everything outside the form that its handlers reach, handed in by the program (or a test)
// so that the form holds no global of its own; the same for every face of the form.
struct DialogServices {
  const settings::modRegistro& registro;
  const settings::UserSettings& userSettings;
  dbaccess::ConnectionFactory& connections;
  const backup::Clock& clock;
  dbaccess::LoginSource logins;
  discovery::ApplicationFactory& applications;
  std::string applicationName;   // titles the backup run's messages, names the user settings
  std::string applicationTitle;  // titles database discovery's message
  std::string argumentText;
};

}  // namespace torvane::form
