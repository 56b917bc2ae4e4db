/*
 * Builds the services behind the form and ties the logins to the connections through one shared
 * credentials_ object. Reading the logins through the services refreshes the encryption settings
 * that the connection settings' callback hands out afterwards.
 */
#include "app/SystemServices.h"

#include <utility>

#include "common/ApplicationName.h"
#include "common/StandardError.h"
#include "dbaccess/Logins.h"
#include "discovery/SystemApplicationFactory.h"
#include "form/DialogTexts.h"
#include "settings/SystemRegistry.h"
#include "startup/FormLoad.h"

namespace torvane::app {

namespace {

dbaccess::OdbcSettings ConnectionSettings(CredentialsReading& credentials, HangReport hangReport) {
  dbaccess::OdbcSettings settings = dbaccess::OdbcSettings::FromEnvironment();
  // Asked through a callback because no logins have been read yet at construction; the reference
  // requires credentials to outlive the settings.
  settings.encryption = [&credentials] { return credentials.Encryption(); };
  settings.hangReport = std::move(hangReport);
  return settings;
}

}  // namespace

// Members are initialised in declaration order: registry_ and locale_ must come before registro_
// and userSettings_, which are built from them.
SystemServices::SystemServices(HangReport hangReport)
    : registry_(settings::CreateSystemRegistry([](const std::string& notice) {
        WriteToStandardError(ApplicationName(), notice, MessageIcon::Warning);
      })),
      locale_(settings::NumberLocale::FromUser()),
      registro_(*registry_, locale_),
      userSettings_(*registry_),
      connections_(ConnectionSettings(credentials_, std::move(hangReport))),
      applications_(discovery::MakeSystemApplicationFactory()) {}

// The login source captures this, so the returned services must not be used once this object is
// gone.
form::DialogServices SystemServices::For(const std::string& applicationName,
                                         const std::string& applicationTitle,
                                         const std::string& argumentText) {
  return form::DialogServices{registro_,
                              userSettings_,
                              connections_,
                              clock_,
                              [this] { return credentials_.Read(); },
                              *applications_,
                              applicationName,
                              applicationTitle,
                              argumentText};
}

void SystemServices::PrepareServerList() {
  // With another stored provider nothing is requested here.
  if (startup::StoredProvider(registro_) == form::kSqlServerProvider) applications_->Prepare();
}

}  // namespace torvane::app
