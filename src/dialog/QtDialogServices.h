#pragma once

#include <string>

#include "backup/Clock.h"
#include "dbaccess/Connection.h"
#include "dbaccess/Logins.h"
#include "dialog/QtMessageBox.h"
#include "discovery/ServerDiscovery.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"

namespace torvane::dialog {

// Everything outside the window that its handlers reach, handed in by the program (or a
// test) so that the window holds no global of its own.
struct QtDialogServices {
  const settings::modRegistro& registro;
  const settings::UserSettings& userSettings;
  dbaccess::ConnectionFactory& connections;
  const backup::Clock& clock;
  dbaccess::LoginSource logins;
  discovery::ApplicationFactory& applications;
  std::string applicationName;   // titles the backup run's messages, names the user settings
  std::string applicationTitle;  // titles database discovery's message
  std::string argumentText;
  QtMessageBox messages;
};

}  // namespace torvane::dialog
