#include "backup/BackupRun.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "backup/BackupFile.h"
#include "backup/BackupMessages.h"
#include "backup/BackupStatement.h"
#include "backup/FailureHint.h"
#include "backup/ProgressPoll.h"
#include "backup/VerifySetting.h"
#include "common/Text.h"
#include "common/Wipe.h"
#include "dbaccess/AdoConstants.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/ConnectionStrings.h"
#include "dbaccess/Encryption.h"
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
  // The hint names the fields' values as the run read them.
  HintContext hint;
  try {
    hint.destination = host_.DestinationText();
    userSettings_.SaveSetting(applicationName_, settings::layout::kDestinationSection,
                              settings::layout::kDestinationKey, hint.destination);

    // Read once, when first needed: both attempts take their login from the same reading.
    std::optional<dbaccess::Logins> logins;
    const auto loaded = [&]() -> const dbaccess::Logins& {
      if (!logins) logins = logins_();
      return *logins;
    };

    const std::string provider = dbaccess::ProviderValue(host_.ProviderText());
    std::string connectionString;
    const WipeOnExit wipePrimary(connectionString);
    std::string fallback;
    const WipeOnExit wipeFallback(fallback);
    if (!provider.empty()) {
      hint.server = host_.ServerText();
      hint.database = host_.DatabaseText();
      connectionString = dbaccess::DatabaseConnectionString(provider, hint.server, hint.database,
                                                            loaded().primary);
    }

    host_.SetPointer(Pointer::Busy);
    host_.Repaint();
    host_.DoEvents();

    if (!FirstAttempt(connection, connectionString)) {
      if (connection) {
        if (connection->State() != dbaccess::kStateClosed) connection->Close();
        connection.reset();
      }
      hint.server = host_.ServerText();
      hint.database = host_.DatabaseText();
      const dbaccess::Login& login = loaded().fallback;
      hint.user = login.user;
      hint.origin = login.origin;
      hint.encryptionDeclined = EncryptionDeclined(loaded().encryption);
      fallback = dbaccess::DatabaseConnectionString(provider, hint.server, hint.database, login);
      connection = connections_.CreateConnection();
      hint.step = FailedStep::Connecting;
      OpenConnection(*connection, fallback);
      hint.step = FailedStep::Other;
    }
    // The progress poll logs in again with the string that opened; it takes the only copy
    // left, and wipes it once it has logged in.
    std::string opened = std::move(fallback.empty() ? connectionString : fallback);
    Wipe(connectionString);
    Wipe(fallback);

    // One reading of the clock, so that a run at midnight cannot pair one day's date with
    // the next day's time.
    const std::string fileName = BackupFileName(clock_.Now());
    hint.destination = host_.DestinationText();
    const std::string target = TargetPath(hint.destination, fileName);
    hint.database = host_.DatabaseText();
    const std::string& database = hint.database;
    const bool verify = VerifyBackupRequested(loaded().verifyBackup);
    // Both connection strings are made: the passwords go before the backup runs.
    logins.reset();
    // The verification reads the same file on the server, so it fails for the same causes.
    hint.step = FailedStep::Statement;
    RunWithProgress(*connection, BackupStatement(database, target, verify), std::move(opened),
                    database);
    if (verify) VerifyBackup(*connection, target, database);
    hint.step = FailedStep::Other;
    StoreConnectionValues();

    host_.SetPointer(Pointer::Default);
    if (!host_.EjecucionAutomatica()) {
      host_.ShowMessage(kBackupSucceeded, MessageIcon::Information, applicationName_);
    } else {
      host_.LogSuccess(UnattendedSuccessText(target));
    }
    succeeded = true;
  } catch (const Failure& failure) {
    if (cancelRequested_) {
      // The server's word for a stopped statement says nothing the operator did not do.
      hint.step = FailedStep::Other;
      ReportError(
          Failure(dbaccess::kErrorOperationCancelled, kBackupCancelledText, applicationName_),
          std::move(hint), nullptr);
    } else {
      ReportError(failure, std::move(hint), connection.get());
    }
  }
  return succeeded;
}

// Goes on after a failed step instead of stopping: if SetCommandTimeout fails, Open is still
// called, but the result is false. Only a missing connection object ends it early.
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

// The same steps in the same order as the first attempt, but the first failure leaves at once.
// Mode, string and time-out are set before Open, so that they are in place when it connects.
void BackupRun::OpenConnection(dbaccess::Connection& connection,
                               const std::string& connectionString) {
  connection.SetMode(dbaccess::kModeRead);
  connection.SetConnectionString(connectionString);
  connection.SetCommandTimeout(commandTimeoutSeconds_);
  connection.Open();
}

void BackupRun::RunWithProgress(dbaccess::Connection& connection, const std::string& statement,
                                std::string connectionString, const std::string& database) {
  try {
    const ProgressPoll poll(connections_, std::move(connectionString), database,
                            [this](int percent) { host_.ShowProgress(percent); });
    RunCancellable(connection,
                   [&] { connection.Execute(statement, dbaccess::kOptionUnspecified); });
  } catch (const Failure&) {
    host_.EndProgress();
    throw;
  }
  host_.EndProgress();
}

void BackupRun::VerifyBackup(dbaccess::Connection& connection, const std::string& target,
                             const std::string& database) {
  RunCancellable(connection, [&] {
    // Two runs in one minute write to one file, the second appending its set after the
    // first; RESTORE VERIFYONLY alone would check the first set only.
    int position = 1;
    const auto sets = connection.Execute(HeaderOnlyStatement(target), dbaccess::kOptionUnspecified);
    for (; !sets->Eof(); sets->MoveNext()) {
      const auto name = sets->Field("DatabaseName");
      const auto number = sets->Field("Position");
      int value = 0;
      if (!name || !EqualsIgnoringAsciiCase(*name, database) || !number) continue;
      const auto [end, error] =
          std::from_chars(number->data(), number->data() + number->size(), value);
      if (error == std::errc() && end == number->data() + number->size()) {
        position = std::max(position, value);
      }
    }
    connection.Execute(VerifyOnlyStatement(target, position), dbaccess::kOptionUnspecified);
  });
}

void BackupRun::Cancel() {
  cancelRequested_ = true;
  const std::lock_guard lock(runningMutex_);
  if (running_ != nullptr) running_->Cancel();
}

void BackupRun::RunCancellable(dbaccess::Connection& connection,
                               const std::function<void()>& statement) {
  {
    const std::lock_guard lock(runningMutex_);
    running_ = &connection;
  }
  // A cancel from here on reaches the connection, which fails the statement even when it
  // comes before the statement is sent; one that came earlier is seen here.
  struct Clear {
    BackupRun& run;
    ~Clear() {
      const std::lock_guard lock(run.runningMutex_);
      run.running_ = nullptr;
    }
  } clear{*this};
  if (cancelRequested_) {
    throw Failure(dbaccess::kErrorOperationCancelled, dbaccess::kOperationCancelledText,
                  dbaccess::kAdoConnectionSource);
  }
  host_.RunStatement(statement);
}

void BackupRun::StoreConnectionValues() {
  constexpr settings::RegistryHandle root = settings::kHkeyLocalMachine;
  const std::string baseKey = host_.ClaveRegistro();
  // The base key is created before the connection key derived from it, and each only when absent.
  if (!registro_.ExisteClave(root, baseKey)) registro_.CrearClave(root, baseKey);
  const std::string key = settings::layout::ConnectionKeyPath(baseKey);
  if (!registro_.ExisteClave(root, key)) registro_.CrearClave(root, key);
  registro_.EscribirValor(root, key, settings::layout::kProviderValue, host_.ProviderText());
  registro_.EscribirValor(root, key, settings::layout::kDatabaseValue, host_.DatabaseText());
  registro_.EscribirValor(root, key, settings::layout::kServerValue, host_.ServerText());
}

void BackupRun::ReportError(const Failure& failure, HintContext hint,
                            dbaccess::Connection* connection) {
  if (connection != nullptr && hint.step == FailedStep::Statement &&
      HintNamesServiceAccount(failure)) {
    hint.serviceAccount = ServiceAccount(*connection);
  }
  host_.SetPointer(Pointer::Default);
  host_.ShowMessage(ErrorReportText(failure, FailureHint(failure, hint)), MessageIcon::Error,
                    applicationName_);
}

// A malformed setting is the connection's own failure, reported as that.
bool BackupRun::EncryptionDeclined(const dbaccess::EncryptionTexts& texts) {
  try {
    return dbaccess::ParseEncryptionSettings(texts.encrypt, texts.trustServerCertificate,
                                             texts.caFile)
               .EffectiveMode() == dbaccess::EncryptMode::No;
  } catch (const Failure&) {
    return false;
  }
}

// sys.dm_server_services shows the account only to a login with VIEW SERVER STATE; for any
// other the hint goes without it.
std::optional<std::string> BackupRun::ServiceAccount(dbaccess::Connection& connection) {
  try {
    const auto rows = connection.Execute(kServiceAccountQuery, dbaccess::kOptionUnspecified);
    for (; !rows->Eof(); rows->MoveNext()) {
      const auto name = rows->Field(kServiceNameColumn);
      if (name && name->starts_with(kEngineServicePrefix)) {
        return rows->Field(kServiceAccountColumn);
      }
    }
  } catch (const Failure&) {
    // The report stands without the account.
  }
  return std::nullopt;
}

}  // namespace torvane::backup
