#include "backup/BackupRun.h"

#include <optional>
#include <utility>

#include "backup/BackupFile.h"
#include "backup/BackupMessages.h"
#include "backup/BackupStatement.h"
#include "common/Wipe.h"
#include "dbaccess/AdoConstants.h"
#include "dbaccess/ConnectionStrings.h"
#include "settings/StoredLayout.h"

namespace torvane::backup {

BackupRun::BackupRun(BackupHost& host, const settings::modRegistro& registro,
                     const settings::UserSettings& userSettings,
                     dbaccess::ConnectionFactory& connections, const Clock& clock,
                     dbaccess::LoginSource logins, std::string applicationName,
                     int commandTimeoutSeconds)
    : host_(host),
      registro_(registro),
      userSettings_(userSettings),
      connections_(connections),
      clock_(clock),
      logins_(std::move(logins)),
      applicationName_(std::move(applicationName)),
      commandTimeoutSeconds_(commandTimeoutSeconds) {}

bool BackupRun::Run() {
  // Declared first so that it outlives the messages: whatever connection exists is dropped
  // only when the run returns, open or not.
  std::unique_ptr<dbaccess::Connection> connection;
  bool succeeded = false;
  try {
    userSettings_.SaveSetting(applicationName_, settings::layout::kDestinationSection,
                              settings::layout::kDestinationKey, host_.DestinationText());

    // Read once, when first needed: both attempts take their login from the same reading.
    std::optional<dbaccess::Logins> logins;
    const auto loaded = [&]() -> const dbaccess::Logins& {
      if (!logins) logins = logins_();
      return *logins;
    };

    const std::string provider = dbaccess::ProviderValue(host_.ProviderText());
    std::string connectionString;
    const WipeOnExit wipePrimary(connectionString);
    if (!provider.empty()) {
      const std::string server = host_.ServerText();
      const std::string database = host_.DatabaseText();
      connectionString =
          dbaccess::DatabaseConnectionString(provider, server, database, loaded().primary);
    }

    host_.SetPointer(Pointer::Busy);
    host_.Repaint();
    host_.DoEvents();

    if (!FirstAttempt(connection, connectionString)) {
      if (connection) {
        if (connection->State() != dbaccess::kStateClosed) connection->Close();
        connection.reset();
      }
      const std::string server = host_.ServerText();
      const std::string database = host_.DatabaseText();
      std::string fallback =
          dbaccess::DatabaseConnectionString(provider, server, database, loaded().fallback);
      const WipeOnExit wipeFallback(fallback);
      connection = connections_.CreateConnection();
      OpenConnection(*connection, fallback);
    }

    // One reading of the clock, so that a run at midnight cannot pair one day's date with
    // the next day's time.
    const std::string fileName = BackupFileName(clock_.Now());
    const std::string target = TargetPath(host_.DestinationText(), fileName);
    const std::string statement = BackupStatement(host_.DatabaseText(), target);
    host_.RunStatement([&] { connection->Execute(statement, dbaccess::kOptionUnspecified); });
    StoreConnectionValues();

    host_.SetPointer(Pointer::Default);
    if (!host_.EjecucionAutomatica()) {
      host_.ShowMessage(kBackupSucceeded, MessageIcon::Information, applicationName_);
    } else {
      host_.LogSuccess(UnattendedSuccessText(target));
    }
    succeeded = true;
  } catch (const Failure& failure) {
    ReportError(failure);
  }
  return succeeded;
}

bool BackupRun::FirstAttempt(std::unique_ptr<dbaccess::Connection>& connection,
                             const std::string& connectionString) {
  bool failed = false;
  const auto attempt = [&failed](auto&& operation) {
    try {
      operation();
    } catch (const Failure&) {
      failed = true;
    }
  };
  attempt([&] { connection = connections_.CreateConnection(); });
  // Without a connection object there is nothing left to set or open; the attempt has
  // failed already.
  if (!connection) return false;
  attempt([&] { connection->SetMode(dbaccess::kModeRead); });
  attempt([&] { connection->SetConnectionString(connectionString); });
  attempt([&] { connection->SetCommandTimeout(commandTimeoutSeconds_); });
  attempt([&] { connection->Open(); });
  return !failed;
}

void BackupRun::OpenConnection(dbaccess::Connection& connection,
                               const std::string& connectionString) {
  connection.SetMode(dbaccess::kModeRead);
  connection.SetConnectionString(connectionString);
  connection.SetCommandTimeout(commandTimeoutSeconds_);
  connection.Open();
}

void BackupRun::StoreConnectionValues() {
  constexpr settings::RegistryHandle root = settings::kHkeyLocalMachine;
  const std::string baseKey = host_.ClaveRegistro();
  if (!registro_.ExisteClave(root, baseKey)) registro_.CrearClave(root, baseKey);
  const std::string key = settings::layout::ConnectionKeyPath(baseKey);
  if (!registro_.ExisteClave(root, key)) registro_.CrearClave(root, key);
  registro_.EscribirValor(root, key, settings::layout::kProviderValue, host_.ProviderText());
  registro_.EscribirValor(root, key, settings::layout::kDatabaseValue, host_.DatabaseText());
  registro_.EscribirValor(root, key, settings::layout::kServerValue, host_.ServerText());
}

void BackupRun::ReportError(const Failure& failure) {
  host_.SetPointer(Pointer::Default);
  host_.ShowMessage(ErrorReportText(failure), MessageIcon::Error, applicationName_);
}

}  // namespace torvane::backup
